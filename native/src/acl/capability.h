// The one capability of the front end: which windows and page origins may call the native side,
// and which shell and plug-in operations they may use. Plain functions, no state; none throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// "main" and "viewer-" followed by any text.
bool window_has_capability(std::string_view label);

// True for a plug-in operation ("plugin:<area>|<operation>") that the capability lists.
bool plugin_operation_granted(std::string_view command);

inline constexpr const char* kDevServerOrigin = "http://localhost:5174";
inline constexpr const char* kDevelopmentUrlOrigin = "http://127.0.0.1:1420";  // the development URL's

// The origins whose pages receive the capability: the app's own origin(s), plus the local
// development servers only in a development build.
std::vector<std::string> capability_origins(std::vector<std::string> app_origins, bool dev_build);

struct CallSource {
  std::string label;   // the calling window
  std::string origin;  // the calling page's (top frame's) origin, e.g. "app://localhost"
};

// Nothing when the call may go on; otherwise the refusal text "Command X not allowed by ACL".
// Application commands need only a granted window and origin; plug-in operations must be listed.
std::optional<std::string> refuse_call(const CallSource& source, std::string_view command,
                                       const std::vector<std::string>& allowed_origins);

}  // namespace kv
