#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/unique_fd.h"

namespace kv {

Expected<std::string, int> read_file_contents(const std::filesystem::path& path) {
  // Non-blocking, so that opening a FIFO returns at once; it is refused below with everything else
  // that is not a regular file.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(errno);
  if (S_ISDIR(st.st_mode)) return unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return unexpected(EINVAL);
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
