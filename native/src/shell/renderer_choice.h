// Whether WebKit's DMA-BUF renderer can be skipped at start. With no DRM render node that can be
// opened it can only fall back to its other path, yet probing for one costs the web context
// 100-250 ms through Mesa. Machines with a render node, Wayland sessions and a user's own
// WebKit renderer settings keep WebKit's own choice.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv {

// WebKit's variable that turns the DMA-BUF renderer off.
inline constexpr const char* kDisableDmabufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";

struct EnvSetting {
  std::string name;
  std::string value;
};

// What to add to the environment, from a getenv-like lookup (null: unset) and whether a render
// node opens; nothing when WebKit's own choice stands.
std::optional<EnvSetting> renderer_setting(const std::function<const char*(const char*)>& env, bool render_node_opens);

// Whether any "renderD*" device in `dri` (normally /dev/dri) opens for reading and writing.
bool render_node_opens(const std::filesystem::path& dri);

// Applies renderer_setting to this process (inherited by WebKit's processes). Call before
// anything creates a web context and before other threads read the environment.
void skip_futile_dmabuf_probe();

}  // namespace kv
