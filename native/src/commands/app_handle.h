// The application handle: what commands need of the shell besides the shared state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/json.h"

namespace kv {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The per-user data folder ($XDG_DATA_HOME/<identifier>); it may not exist yet.
  virtual std::filesystem::path app_data_dir() const = 0;
  // <executable's folder>/resources, or nothing when it cannot be found.
  virtual std::optional<std::filesystem::path> resource_dir() const = 0;
  virtual bool has_window(const std::string& label) const = 0;
  // Broadcasts an event to every window. Never throws.
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

inline constexpr const char* kAppIdentifier = "com.korvanel.app";

// $XDG_DATA_HOME/<identifier>, falling back to ~/.local/share/<identifier>.
std::filesystem::path default_app_data_dir();

// <folder of the running executable>/resources, or nothing when the executable cannot be found.
// Never throws.
std::optional<std::filesystem::path> executable_resource_dir();

}  // namespace kv
