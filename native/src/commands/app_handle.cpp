/*
 * Works out the per-user data folder from the environment and the resource folder from the running
 * executable's link in Linux's /proc; nothing is created on disk.
 */
#include "commands/app_handle.h"

#include <cstdlib>
#include <system_error>

namespace kv {

std::filesystem::path default_app_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty XDG_DATA_HOME counts as unset, as does an empty HOME below.
  if (xdg && *xdg) return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / kAppIdentifier;
}

std::optional<std::filesystem::path> executable_resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path() / "resources";
}

}  // namespace kv
