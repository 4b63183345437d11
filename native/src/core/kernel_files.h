// Files the kernel makes up as they are read (/proc, /sys and their kind): they pass for regular
// files of no size, yet some never end (/proc/self/pagemap gives 8 bytes for every page of the
// address space), so no document, image or project is ever read from one. Never throws.
#pragma once

#include <sys/vfs.h>

namespace kv {

// Whether a file system of this statfs type holds such files.
bool is_kernel_file_system(const struct statfs& fs);

// Whether the open file `fd` lies on one; false when that cannot be told.
bool is_kernel_file(int fd);

}  // namespace kv
