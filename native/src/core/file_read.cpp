#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

Expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path, int flags, int mode) {
  // Non-blocking, so that opening a FIFO returns at once; it is refused below with everything else
  // that is not a regular file. (A folder opened for writing fails with EISDIR already.)
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode));
  // A FIFO opened for writing with no reader, or a socket, fails with ENXIO.
  if (!fd) return unexpected(errno == ENXIO ? EINVAL : errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(errno);
  if (S_ISDIR(st.st_mode)) return unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return unexpected(EINVAL);
  if (!(flags & O_NONBLOCK) && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return unexpected(errno);
  return fd;
}

Expected<std::string, int> read_file_contents(const std::filesystem::path& path) {
  auto opened = open_regular_file(path, O_RDONLY);
  if (!opened) return unexpected(opened.error());
  UniqueFd fd = std::move(*opened);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(errno);
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace kv
