// The small plug-ins that answer from the process itself: application information, operating
// system, paths. Each answers the value or the error text; none throws.
#pragma once

#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace kv {

// plugin:app|..., plugin:os|...; nothing when `op` is not one of them.
std::optional<CommandResult> run_app_operation(const std::string& op);
std::optional<CommandResult> run_os_operation(const std::string& op);

struct BaseDirs {
  std::filesystem::path app_data;
  std::optional<std::filesystem::path> resources;
};

// plugin:path|...: base folders by name ("AppData", "Document", "Download", "Desktop", "Temp",
// "Home", "Resource") and the lexical path helpers.
std::optional<CommandResult> run_path_operation(const BaseDirs& dirs, const std::string& op, const Json& args);

// plugin:opener|open_url {url}: http(s), mailto and tel links go to the system opener, started
// with an argument vector (never a shell); any other scheme is refused.
CommandResult open_url_externally(const Json& args);

}  // namespace kv
