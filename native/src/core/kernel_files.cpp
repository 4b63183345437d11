/*
 * Compares a file system's type with a compile-time list of magic numbers, directly or for an open
 * descriptor.
 */
#include "core/kernel_files.h"

#include <linux/magic.h>

#include <algorithm>
#include <array>

namespace kv {

bool is_kernel_file_system(const struct statfs& fs) {
  static constexpr std::array<unsigned long, 11> kTypes = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,   DEBUGFS_MAGIC,     TRACEFS_MAGIC, SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
      CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC, EFIVARFS_MAGIC, PSTOREFS_MAGIC, 0x62656570 /* configfs */};
  const auto type = static_cast<unsigned long>(fs.f_type);
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

bool is_kernel_file(int fd) {
  struct statfs fs {};
  // A failed fstatfs answers false, so a descriptor that cannot be examined counts as an ordinary
  // file.
  return ::fstatfs(fd, &fs) == 0 && is_kernel_file_system(fs);
}

}  // namespace kv
