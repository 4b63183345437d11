#include "commands/app_handle.h"

#include <cstdlib>

namespace kv {

std::filesystem::path default_app_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / kAppIdentifier;
}

}  // namespace kv
