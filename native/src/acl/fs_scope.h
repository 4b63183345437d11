// The file-system scopes of the capability: the application data folder, the user's Documents,
// Downloads and Desktop folders and the temporary folder, each with everything below it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/expected.h"

namespace kv {

struct FsScope {
  std::vector<std::filesystem::path> roots;  // absolute
};

// The five roots for this user: `app_data`, $XDG_DOCUMENTS_DIR / $XDG_DOWNLOAD_DIR /
// $XDG_DESKTOP_DIR (or ~/Documents, ~/Downloads, ~/Desktop) and the system temporary folder.
FsScope default_fs_scope(const std::filesystem::path& app_data);

// The path resolved as the file system will see it ("..", "." and every symbolic link along it,
// a dangling one at the end included), when it lies in a root (whole components compared, so a sibling such as
// "<root>-x" is outside). Errors: a relative path, a NUL byte or a path outside every root, as
// the text the front end receives. Never throws.
Expected<std::filesystem::path, std::string> resolve_in_scope(const FsScope& scope, const std::string& path);

}  // namespace kv
