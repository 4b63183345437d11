// What WebKitGTK itself costs to start on this machine, as the floor under the shell's start-up:
// a GTK window with a web view made the way the shell makes its main window (the same renderer
// decisions, an ephemeral context, the "app" and "korvanel" schemes registered as secure and
// CORS-enabled, a start-of-document user script, a message handler with reply), loading a tiny
// page over the app scheme that reports its first animation frame, and its first painted frame (a
// task after that frame, as the shell's page reports its own). Built a second time without
// WebKit (KV_FLOOR_GTK_ONLY) as gtk_window_floor, an empty GTK program that stops at its window's
// first draw.
//   webview_floor | gtk_window_floor <launch time: nanoseconds since the epoch, taken before the exec>
// Prints one line: the launch-to-frame time and where it went, each step counted from the launch.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/renderer_choice.h"
#if !KV_FLOOR_GTK_ONLY
#include "shell/scheme_response.h"
#endif

namespace {

std::chrono::system_clock::time_point g_launch;
long g_main = 0, g_gtk = 0, g_context = 0, g_view_made = 0, g_load = 0, g_view = 0, g_request = 0, g_frame = 0;

long since_launch() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - g_launch).count());
}

GtkWidget* new_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  return window;
}

// `frame`: when the first frame came; for the web view that is its animation frame, and now is
// when it had been painted.
void report(const char* what, long frame) {
  std::printf("%s first frame %ld ms after launch (main %ld, gtk_init done %ld", what, frame, g_main, g_gtk);
  if (g_view)
    std::printf(", web context made %ld, view made %ld, load called %ld, view created and load started %ld, page requested %ld, painted %ld",
                g_context, g_view_made, g_load, g_view, g_request, since_launch());
  std::printf(")\n");
  std::fflush(stdout);
  std::_Exit(0);  // the figure is taken; the teardown is not part of it
}

#if KV_FLOOR_GTK_ONLY

void start() {
  GtkWidget* window = new_window();
  g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                     report("empty GTK window:", since_launch());
                     return FALSE;
                   }), nullptr);
  gtk_widget_show_all(window);
}

#else

// The page says it has a frame from its first animation frame callback, as the front end says
// it is ready right after its first render, and that the frame is painted from a task queued
// there, as the shell's page says of its first screen.
const char* kPage = R"HTML(<!doctype html><meta charset="utf-8"><title>floor</title>
<body style="margin:0;background:#fff"><div id="root">Korvanel</div><script>
requestAnimationFrame(() => { const h = window.webkit.messageHandlers.floor; h.postMessage("frame"); setTimeout(() => h.postMessage("painted"), 0); });
</script></body>)HTML";

void on_app_scheme(WebKitURISchemeRequest* request, gpointer) {
  if (!g_request) g_request = since_launch();
  auto page = std::make_shared<const kv::Bytes>(kPage, kPage + std::strlen(kPage));
  kv::finish_scheme_request(request, 200, {{"Content-Type", "text/html"}}, page);
}

void on_korvanel_scheme(WebKitURISchemeRequest* request, gpointer) {
  kv::finish_scheme_request(request, 404, {{"Content-Type", "text/plain"}}, std::make_shared<const kv::Bytes>());
}

gboolean on_frame_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply*, gpointer) {
  if (!g_frame) g_frame = since_launch();
  gchar* text = jsc_value_to_string(message);
  const bool painted = std::strcmp(text, "painted") == 0;
  g_free(text);
  if (painted) report("web view:", g_frame);
  return TRUE;
}

void start() {
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(dm);
  g_object_unref(dm);
  webkit_web_context_register_uri_scheme(ctx, "app", on_app_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(ctx, "korvanel", on_korvanel_scheme, nullptr, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(ctx);
  for (const char* scheme : {"app", "korvanel"}) {
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
  }
  g_context = since_launch();
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "floor", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::floor", G_CALLBACK(on_frame_message), nullptr);
  WebKitUserScript* script =
      webkit_user_script_new("Object.defineProperty(window, '__FLOOR__', {value: 1});", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  g_object_unref(ucm);
  g_view_made = since_launch();
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  GtkWidget* window = new_window();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "app://localhost/index.html");
  g_load = since_launch();
  gtk_widget_show_all(window);
  g_view = since_launch();
}

#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <launch time in ns since the epoch>\n", argv[0]);
    return 2;
  }
  g_launch = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(std::atoll(argv[1]))));
  g_main = since_launch();
  kv::skip_futile_gl_probes();
  int gtk_argc = 1;
  if (!gtk_init_check(&gtk_argc, &argv)) {
    std::fprintf(stderr, "webview_floor: cannot open the display\n");
    return 1;
  }
  g_gtk = since_launch();
  start();
  gtk_main();
  return 1;
}
