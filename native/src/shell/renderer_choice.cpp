/*
 * Decides from the environment and the device folder whether two renderer variables are needed,
 * then sets them. skip_futile_gl_probes tries the device nodes first and hands the result, with a
 * getenv wrapper, to renderer_settings. That function reads its inputs only through its arguments
 * and returns the pairs to set, or an empty list.
 */
#include "shell/renderer_choice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

// WebKit's and GDK's variables that choose or shape the renderer: any of them set means the user chose.
constexpr const char* kRendererVariables[] = {
    "WEBKIT_DISABLE_DMABUF_RENDERER",     "WEBKIT_FORCE_DMABUF_RENDERER",
    "WEBKIT_DMABUF_RENDERER_FORCE_SHM",   "WEBKIT_DMABUF_RENDERER_DISABLE_GBM",
    "WEBKIT_DMABUF_RENDERER_BUFFER_FORMAT", "WEBKIT_DISABLE_COMPOSITING_MODE",
    "WEBKIT_FORCE_COMPOSITING_MODE",      "GDK_GL",
};

bool non_empty(const char* v) { return v && *v; }

// GTK takes Wayland when the session offers it, unless told to use X11.
bool x11_display(const std::function<const char*(const char*)>& env) {
  const char* backend = env("GDK_BACKEND");
  // GDK_BACKEND may be a list in order of preference, so only its start counts: "x11,wayland"
  // gives true, "wayland,x11" false.
  if (non_empty(backend)) return std::strncmp(backend, "x11", 3) == 0;
  return !non_empty(env("WAYLAND_DISPLAY")) && non_empty(env("DISPLAY"));
}

}  // namespace

std::vector<EnvSetting> renderer_settings(const std::function<const char*(const char*)>& env, bool render_node_opens) {
  if (render_node_opens || !x11_display(env)) return {};
  // Here a variable set to an empty string still counts as set, unlike in x11_display.
  for (const char* name : kRendererVariables)
    if (env(name)) return {};
  return {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "disable"}};
}

bool render_node_opens(const std::filesystem::path& dri) {
  std::error_code ec;
  // With the error code, a missing folder gives an empty loop and the answer false instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dri, ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
    int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

void skip_futile_gl_probes() {
  auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
  // The final 0 keeps a value that already exists.
  for (const auto& s : renderer_settings(lookup, render_node_opens("/dev/dri"))) setenv(s.name.c_str(), s.value.c_str(), 0);
}

}  // namespace kv
