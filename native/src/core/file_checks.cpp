/*
 * Examines a path's metadata without opening it, so an answer holds only for that moment. Input
 * paths are followed through links with stat, output paths are not, with lstat. A path that cannot
 * be examined reports no problem.
 */
#include "core/file_checks.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include "core/kernel_files.h"

namespace kv {

std::optional<std::string> input_file_problem(const std::string& path) {
  struct stat st {};
  // The NUL test comes first because c_str() would be cut there and stat would examine another
  // path.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::string("it is a folder");
  struct statfs where {};
  // Files under /proc can pass S_ISREG, so the file system's type decides; a failed statfs does
  // not count against the file.
  if (!S_ISREG(st.st_mode) || (::statfs(path.c_str(), &where) == 0 && kv_is_kernel_file_system(&where)))
    return std::string("it is not a regular file");
  return std::nullopt;
}

std::optional<std::string> output_file_problem(const std::string& path) {
  // A relative path would be taken from wherever the process happens to run.
  if (path.empty() || path[0] != '/') return std::string("the path is not absolute");
  if (path.back() == '/') return std::string("the path ends with a slash");
  struct stat st {};
  if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode)) return std::string("a symbolic link is in its place");
  if (S_ISDIR(st.st_mode)) return std::string("Is a directory");
  if (!S_ISREG(st.st_mode)) return std::string("it is not a regular file");
  return std::nullopt;
}

}  // namespace kv
