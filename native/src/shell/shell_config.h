// The shell's configuration record: fixed at build time, built once at start-up.
#pragma once

#include <string>
#include <vector>

#include "acl/fs_scope.h"
#include "acl/service_hosts.h"
#include "acl/url_pattern.h"
#include "assets/asset_table.h"

namespace kv {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Korvanel";
  int width = 1280;
  int height = 800;
  bool decorated = false;    // the front end draws its own title bar
  bool transparent = true;
  bool private_view = true;  // website data in memory only, empty at every launch
  bool resizable = true;
};

inline constexpr const char* kAppOrigin = "app://localhost";
inline constexpr const char* kDevelopmentUrl = "http://127.0.0.1:1420/";

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  bool dev_build = false;
  std::string start_url;  // the embedded index page, or the development URL in a development build
  WindowConfig main_window;
  ServiceHosts hosts;
  std::string csp;
  std::vector<std::string> capability_origins;
  FsScope fs_scope;
  std::vector<UrlPattern> http_scope;
  AssetTable assets;
  Bytes window_icon;  // every window's icon: 32 x 32 RGBA, kWindowIconBytes long (shell/window_icon.h)
};

// Builds the record from the build's settings and the embedded assets (the policy's script
// hashes come from the page's inline script). Throws only on a broken build (no index page).
ShellConfig build_shell_config();

// A fault the process cannot go on from: prints "korvanel: <message>" to standard error and exits
// with status 101.
[[noreturn]] void panic(const std::string& message);

// Runs build_shell_config on a thread of its own with an 8 MiB stack and waits for it. If
// building throws, prints the reason to standard error and exits the process with status 101.
ShellConfig build_shell_config_on_big_stack();

}  // namespace kv
