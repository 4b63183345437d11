#include "settings/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/file_read.h"
#include "core/path_lock.h"
#include "core/temp_names.h"
#include "settings/random_uuid.h"
#include "text/utf8_text.h"

namespace kv {

namespace fs = std::filesystem;

std::string os_message(int err) { return std::strerror(err) + std::string(" (os error ") + std::to_string(err) + ")"; }

TextResult read_file_bytes(const fs::path& path) {
  auto bytes = read_file_contents(path);
  if (!bytes) return unexpected(os_message(bytes.error()));
  return std::move(*bytes);
}

TextResult read_text_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return unexpected(std::string("stream did not contain valid UTF-8"));
  return bytes;
}

DoneResult write_all(int fd, const void* data, std::size_t size) {
  auto p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(os_message(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return Unit{};
}

DoneResult read_chunks(int in, const std::function<DoneResult(const char* data, std::size_t size)>& sink) {
  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    ssize_t n = ::read(in, buf.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(os_message(errno));
    }
    if (n == 0) return Unit{};
    if (auto r = sink(buf.get(), static_cast<std::size_t>(n)); !r) return r;
  }
}

DoneResult copy_stream(int in, int out) {
  return read_chunks(in, [out](const char* data, std::size_t size) { return write_all(out, data, size); });
}

Expected<UniqueFd, std::string> create_new_file(const fs::path& path, int mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return unexpected(os_message(errno));
  return fd;
}

DoneResult replace_file_contents(const fs::path& path, std::string_view bytes) {
  return replace_file_with(path, true, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

DoneResult replace_file_with(const fs::path& path, bool sync, const std::function<DoneResult(int fd)>& write) {
  struct stat old {};
  int mode = ::stat(path.c_str(), &old) == 0 ? static_cast<int>(old.st_mode & 07777) : 0666;
  PathLock target_lock(path.string());
  // A private name per write, and one writer of a file at a time.
  fs::path temp = sibling_temp_prefix(path) + random_uuid_v4().substr(0, 8);
  auto fd = create_new_file(temp, mode == 0666 ? 0666 : 0600);
  if (!fd) return unexpected(fd.error());
  auto fail = [&](std::string msg) -> DoneResult {
    std::error_code ec;
    fs::remove(temp, ec);
    return unexpected(std::move(msg));
  };
  if (mode != 0666 && ::fchmod(fd->get(), static_cast<mode_t>(mode)) != 0) return fail(os_message(errno));
  if (auto w = write(fd->get()); !w) return fail(w.error());
  if (sync && ::fsync(fd->get()) != 0) return fail(os_message(errno));
  if (int err = fd->close_checked()) return fail(os_message(err));
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(os_message(errno));
  return Unit{};
}

DoneResult link_as_backup(const fs::path& target, const fs::path& backup) {
  const fs::path temp = sibling_temp_prefix(backup) + random_uuid_v4().substr(0, 8);
  // Linux answers ENOENT when the file the name stood for is renamed over while it is linked (its
  // last link goes in between): the name is there, with the newer file, so linking again succeeds.
  int tries = 0;
  while (::link(target.c_str(), temp.c_str()) != 0) {
    struct stat st {};
    if (errno != ENOENT || ++tries == 8 || ::lstat(target.c_str(), &st) != 0) return unexpected(os_message(errno));
  }
  if (::rename(temp.c_str(), backup.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return unexpected(os_message(err));
  }
  // When the backup already is a link of the target (another save linked it a moment ago), rename
  // leaves both names in place: the private one must not stay behind.
  ::unlink(temp.c_str());
  return Unit{};
}

bool starts_like_pdf(int fd) {
  char head[1024];
  std::size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(head, got).find("%PDF-") != std::string_view::npos;
}

bool file_starts_like_pdf(const fs::path& path) {
  // Non-blocking and regular files only: a FIFO must not hold the caller.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  return fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && starts_like_pdf(fd.get());
}

std::optional<std::string> file_extension(const fs::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace kv
