// The GL probes are skipped only on an X11 display with no render node that opens, and never
// over a renderer setting of the user's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "shell/renderer_choice.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::map<std::string, std::string> env;
  bool render_node = false;
  bool skipped = false;
};

TEST(RendererChoice, SkipsTheGlProbesOnlyWhereTheyCanOnlyFallBack) {
  const std::map<std::string, std::string> x11 = {{"DISPLAY", ":0"}};
  auto with = [&](std::map<std::string, std::string> extra) {
    extra.insert(x11.begin(), x11.end());
    return extra;
  };
  const std::vector<Case> cases = {
      {"X11 with no render node", x11, false, true},
      {"X11 with a render node", x11, true, false},
      {"Wayland session", with({{"WAYLAND_DISPLAY", "wayland-0"}}), false, false},
      {"Wayland session told to use X11", with({{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}}), false, true},
      {"X11 session told to use Wayland", with({{"GDK_BACKEND", "wayland"}}), false, false},
      {"an empty Wayland variable is no Wayland session", with({{"WAYLAND_DISPLAY", ""}}), false, true},
      {"no display at all", {}, false, false},
      {"the user forces the DMA-BUF renderer", with({{"WEBKIT_FORCE_DMABUF_RENDERER", "1"}}), false, false},
      {"the user's own value of the same variable stays", with({{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}), false, false},
      {"the user asks for shared-memory buffers", with({{"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}), false, false},
      {"the user turns compositing off", with({{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}), false, false},
      {"the user chooses GDK's GL", with({{"GDK_GL", "always"}}), false, false},
      {"other WebKit variables leave the choice to us", with({{"WEBKIT_INSPECTOR_SERVER", "1"}}), false, true},
  };
  for (const auto& c : cases) {
    auto lookup = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::map<std::string, std::string> set;
    for (const auto& s : kv::renderer_settings(lookup, c.render_node)) set[s.name] = s.value;
    const std::map<std::string, std::string> skipped = {{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
    const std::map<std::string, std::string> none;
    EXPECT_EQ(set, c.skipped ? skipped : none) << c.name;
  }
}

TEST(RendererChoice, FindsARenderNodeThatOpens) {
  fs::path dri = fs::temp_directory_path() / ("kv-dri-" + std::to_string(::getpid()));
  fs::remove_all(dri);
  fs::create_directories(dri);
  EXPECT_FALSE(kv::render_node_opens(dri / "missing")) << "no DRM folder";
  EXPECT_FALSE(kv::render_node_opens(dri)) << "an empty DRM folder";
  std::ofstream(dri / "card0") << "";
  EXPECT_FALSE(kv::render_node_opens(dri)) << "a card node is no render node";
  fs::create_symlink(dri / "gone", dri / "renderD128");
  EXPECT_FALSE(kv::render_node_opens(dri)) << "a render node that does not open";
  std::ofstream(dri / "renderD129") << "";
  EXPECT_TRUE(kv::render_node_opens(dri)) << "a render node that opens";
  fs::remove_all(dri);
}

}  // namespace
