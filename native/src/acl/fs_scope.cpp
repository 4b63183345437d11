#include "acl/fs_scope.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

fs::path env_dir(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? fs::path(v) : fallback;
}

// The path the file system will act on: every symbolic link along it is followed, the last
// component's included, whether or not the link's target exists (a dangling link at the end must
// not pass for a new file inside a root). Components after the first missing one are taken as they
// stand. Nothing when links loop.
std::optional<fs::path> resolved(const fs::path& p) {
  std::vector<std::string> pending;  // components still to walk, the next one last
  auto push_components = [&](const fs::path& q) {
    std::vector<std::string> parts;
    for (const auto& c : q.relative_path()) parts.push_back(c.string());
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push_components(p);
  fs::path done = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string c = std::move(pending.back());
    pending.pop_back();
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / c;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      done = std::move(next);
      continue;
    }
    if (++links > 40) return std::nullopt;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(next.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
    fs::path target(std::string(buf.data(), static_cast<std::size_t>(n)));
    if (target.is_absolute()) done = "/";
    push_components(target);
  }
  return done;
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
  auto target = resolved(p);
  if (!target) return unexpected("too many levels of symbolic links: " + path);
  for (const auto& root : scope.roots) {
    if (root.empty() || !root.is_absolute()) continue;
    auto resolved_root = resolved(root);
    if (resolved_root && has_prefix(*target, *resolved_root)) return *target;
  }
  return unexpected("forbidden path: " + path);
}

}  // namespace kv
