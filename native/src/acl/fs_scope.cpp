#include "acl/fs_scope.h"

#include <cstdlib>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

fs::path env_dir(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? fs::path(v) : fallback;
}

// Resolves what exists; the rest is normalised lexically.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : r;
}

bool has_prefix(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

FsScope default_fs_scope(const fs::path& app_data) {
  const char* home_env = std::getenv("HOME");
  fs::path home = home_env && *home_env ? fs::path(home_env) : fs::path("/");
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return FsScope{{app_data, env_dir("XDG_DOCUMENTS_DIR", home / "Documents"),
                  env_dir("XDG_DOWNLOAD_DIR", home / "Downloads"), env_dir("XDG_DESKTOP_DIR", home / "Desktop"),
                  temp}};
}

Expected<fs::path, std::string> resolve_in_scope(const FsScope& scope, const std::string& path) {
  if (path.find('\0') != std::string::npos) return unexpected(std::string("path holds a NUL byte"));
  fs::path p(path);
  if (!p.is_absolute()) return unexpected("path must be absolute: " + path);
  fs::path target = resolved(p);
  for (const auto& root : scope.roots) {
    if (root.empty() || !root.is_absolute()) continue;
    if (has_prefix(target, resolved(root))) return target;
  }
  return unexpected("forbidden path: " + path);
}

}  // namespace kv
