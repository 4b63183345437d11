// Whether the GL probes at start can be skipped. With no DRM render node that can be opened,
// WebKit's DMA-BUF renderer can only fall back to its other path and GL is software only, yet
// probing for them through Mesa costs the web context 100-250 ms (WebKit's DMA-BUF probe) and
// gtk_init 50-300 ms (GDK's GL visuals, which nothing of ours uses). Machines with a render
// node, Wayland sessions and a user's own renderer settings keep WebKit's and GTK's own choice.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct EnvSetting {
  std::string name;
  std::string value;
};

// What to add to the environment, from a getenv-like lookup (null: unset) and whether a render
// node opens; nothing when WebKit's and GTK's own choice stands.
std::vector<EnvSetting> renderer_settings(const std::function<const char*(const char*)>& env, bool render_node_opens);

// Whether any "renderD*" device in `dri` (normally /dev/dri) opens for reading and writing.
bool render_node_opens(const std::filesystem::path& dri);

// Applies renderer_settings to this process (inherited by WebKit's processes). Call before
// gtk_init and before other threads read the environment.
void skip_futile_gl_probes();

}  // namespace kv
