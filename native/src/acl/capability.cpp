/*
 * Decides whether a call from a page may go on, by checking the calling window's label, the page's
 * origin and, for plug-in commands, a fixed list of operations. The three tests meet in
 * refuse_call, which gets the allowed origins from its caller; capability_origins builds such a
 * list. No state is kept, so the outcome depends on the arguments and the compiled-in list alone.
 * A plug-in operation stays refused until its exact name is added to that list.
 */
#include "acl/capability.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

// Every operation the capability grants, by area.
constexpr std::array kGranted = {
    // application information
    "plugin:app|version", "plugin:app|name", "plugin:app|shell_version", "plugin:app|identifier",
    "plugin:app|bundle_type", "plugin:app|register_listener", "plugin:app|remove_listener",
    // events
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    "plugin:event|ready",
    // windows: read-only queries and the granted actions
    "plugin:window|inner_size", "plugin:window|outer_size", "plugin:window|inner_position",
    "plugin:window|outer_position", "plugin:window|scale_factor", "plugin:window|title",
    "plugin:window|theme", "plugin:window|is_maximized", "plugin:window|is_minimized",
    "plugin:window|is_fullscreen", "plugin:window|is_focused", "plugin:window|is_visible",
    "plugin:window|is_decorated", "plugin:window|is_resizable", "plugin:window|get_all_windows",
    "plugin:window|internal_toggle_maximize", "plugin:window|center", "plugin:window|close",
    "plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|minimize",
    "plugin:window|toggle_maximize", "plugin:window|start_dragging", "plugin:window|set_title",
    // web views
    "plugin:webview|create_webview_window", "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    // paths
    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
    "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
    // deep links
    "plugin:deep-link|get_current",
    // dialogs
    "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message", "plugin:dialog|confirm",
    // file system
    "plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|open", "plugin:fs|read", "plugin:fs|read_dir",
    "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines",
    "plugin:fs|remove", "plugin:fs|rename", "plugin:fs|write", "plugin:fs|write_file",
    "plugin:fs|write_text_file", "plugin:fs|close",
    // HTTP client
    "plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
    "plugin:http|fetch_cancel", "plugin:http|fetch_cancel_body",
    // operating system
    "plugin:os|platform", "plugin:os|version", "plugin:os|os_type", "plugin:os|family", "plugin:os|arch",
    "plugin:os|locale", "plugin:os|exe_extension",
    // process
    "plugin:process|exit", "plugin:process|restart",
    // external opener
    "plugin:opener|open_url",
    // updater
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
    "plugin:updater|download_and_install",
    // the loopback redirect of a sign-in through the system browser
    "plugin:oauth|listen",
};

}  // namespace

// Searching backwards from position 0 can match only at the start, so this is a prefix test:
// "viewer-7" and a bare "viewer-" pass, "my-viewer-7" and "main2" do not.
bool window_has_capability(std::string_view label) {
  return label == "main" || label.rfind("viewer-", 0) == 0;
}

// Whole names are compared by content and case, with no wildcards, so granting "plugin:fs|read"
// does not grant "plugin:fs|read_dir"; that one needs its own entry.
bool plugin_operation_granted(std::string_view command) {
  return std::find(kGranted.begin(), kGranted.end(), command) != kGranted.end();
}

std::vector<std::string> capability_origins(std::vector<std::string> app_origins, bool dev_build) {
  if (dev_build) app_origins.insert(app_origins.end(), {kDevServerOrigin, kDevelopmentUrlOrigin});
  return app_origins;
}

std::optional<std::string> refuse_call(const CallSource& source, std::string_view command,
                                       const std::vector<std::string>& allowed_origins) {
  bool origin_ok = std::find(allowed_origins.begin(), allowed_origins.end(), source.origin) != allowed_origins.end();
  bool plugin = command.rfind("plugin:", 0) == 0;
  // From "main" with an allowed origin, "plugin:fs|read" passes and "plugin:fs|chmod" is refused
  // as unlisted. A command without the "plugin:" prefix skips the list, so a misspelt prefix is
  // treated as an application command.
  if (window_has_capability(source.label) && origin_ok && (!plugin || plugin_operation_granted(command)))
    return std::nullopt;
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace kv
