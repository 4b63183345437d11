/* Files the kernel makes up as they are read (/proc, /sys and their kind): they pass for regular
 * files of no size, yet some never end (/proc/self/pagemap gives 8 bytes for every page of the
 * address space), so no document, image or project is ever read from one. C, for the MuPDF bridge
 * too. Never fails. */
#pragma once

#include <sys/vfs.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether a file system of this statfs type holds such files. */
int kv_is_kernel_file_system(const struct statfs *fs);

/* Whether the open file `fd` lies on one; 0 when that cannot be told. */
int kv_is_kernel_file(int fd);

#ifdef __cplusplus
}
#endif
