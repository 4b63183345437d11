/*
 * Reads and writes whole files, handing system error numbers back as text. One write refuses an
 * existing path; the other fills a temporary sibling and renames it over the target, so a reader
 * finds either the old content or the new. Both share one helper for the bytes.
 */
#include "estimate/file_bytes.h"

#include "core/path_lock.h"
#include "core/temp_names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/fd_write.h"
#include "core/file_read.h"
#include "core/unique_fd.h"

namespace kv {

namespace {

// Reads errno, so call it directly after the failing call, before another one can change it.
std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

std::optional<std::string> write_all(int fd, std::string_view bytes) {
  if (const int err = write_fully(fd, bytes)) return std::error_code(err, std::generic_category()).message();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno_text();
  return write_all(fd.get(), bytes);
}

Expected<std::vector<uint8_t>, std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_file_contents(path);
  if (!bytes) return unexpected(std::string(std::strerror(bytes.error())));
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::string> replace_file(const std::string& path, std::string_view bytes) {
  // c_str() would end at the NUL, so the rename would hit a shorter, different path.
  if (path.find('\0') != std::string::npos) return std::string("file name contained an unexpected NUL byte");
  PathLock target_lock(path);
  std::string temp = sibling_temp_prefix(path) + "XXXXXX";
  // mkstemp fills in the X's in place; from here `temp` is the real name that unlink and rename
  // use.
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd.valid()) return errno_text();
  // The reason arrives as finished text, so unlink cannot disturb the errno it came from.
  auto failed = [&](std::string reason) {
    ::unlink(temp.c_str());
    return std::optional<std::string>(std::move(reason));
  };
  if (auto err = write_all(fd.get(), bytes)) return failed(*err);
  // mkstemp creates the file as 0600, hence the explicit mode. The data is flushed before the
  // rename so that a crash does not leave the final name on unwritten content.
  if (::fchmod(fd.get(), 0644) != 0 || ::fdatasync(fd.get()) != 0) return failed(errno_text());
  fd.reset();
  if (std::rename(temp.c_str(), path.c_str()) != 0) return failed(errno_text());
  return std::nullopt;
}

}  // namespace kv
