// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

namespace kv {

// Writes every byte, going on after short writes and EINTR. 0 on success, else the errno value.
// Never throws.
int write_fully(int fd, std::string_view bytes);

}  // namespace kv
