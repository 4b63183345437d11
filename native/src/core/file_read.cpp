#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/kernel_files.h"

namespace kv {

Expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path, int flags, int mode, std::size_t* size) {
  // Non-blocking, so that opening a FIFO returns at once; it is refused below with everything else
  // that is not a regular file. (A folder opened for writing fails with EISDIR already.)
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode));
  // A FIFO opened for writing with no reader, or a socket, fails with ENXIO.
  if (!fd) return unexpected(errno == ENXIO ? EINVAL : errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(errno);
  if (S_ISDIR(st.st_mode)) return unexpected(EISDIR);
  if (!S_ISREG(st.st_mode) || kv_is_kernel_file(fd.get())) return unexpected(EINVAL);
  if (!(flags & O_NONBLOCK) && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return unexpected(errno);
  if (size) *size = static_cast<std::size_t>(st.st_size);
  return fd;
}

Expected<std::string, int> read_file_contents(const std::filesystem::path& path, std::size_t max_bytes) {
  std::size_t size = 0;
  auto opened = open_regular_file(path, O_RDONLY, 0, &size);
  if (!opened) return unexpected(opened.error());
  if (size > max_bytes) return unexpected(EFBIG);
  UniqueFd fd = std::move(*opened);
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd.get(), out.data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    if (n == 0) break;  // cut short since it was opened
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace kv
