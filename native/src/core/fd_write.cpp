/*
 * Hands the kernel what is left of the view until nothing is; an empty view returns 0 without a
 * call to write.
 */
#include "core/fd_write.h"

#include <unistd.h>

#include <cerrno>

namespace kv {

int write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace kv
