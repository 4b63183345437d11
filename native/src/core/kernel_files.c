/*
 * Recognises kernel-made files by the magic number of their file system, looked up in a fixed
 * list; the descriptor form gets that number from fstatfs.
 */
#include "core/kernel_files.h"

#include <linux/magic.h>
#include <stddef.h>

#define CONFIGFS_MAGIC 0x62656570 /* not in the system's header */

int kv_is_kernel_file_system(const struct statfs *fs) {
  static const unsigned long types[] = {PROC_SUPER_MAGIC,    SYSFS_MAGIC,  DEBUGFS_MAGIC,  TRACEFS_MAGIC,
                                        SECURITYFS_MAGIC,    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
                                        BPF_FS_MAGIC,        EFIVARFS_MAGIC, PSTOREFS_MAGIC, CONFIGFS_MAGIC};
  const unsigned long type = (unsigned long)fs->f_type;
  for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
    if (types[i] == type) return 1;
  return 0;
}

int kv_is_kernel_file(int fd) {
  struct statfs fs;
  /* The order matters: fs is uninitialised until fstatfs succeeds. */
  return fstatfs(fd, &fs) == 0 && kv_is_kernel_file_system(&fs);
}
