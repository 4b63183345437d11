/*
 * Runs the application's web pages in GTK windows and carries calls and events between them and
 * the native side. start() makes the private web context, then the main window; its page loads
 * through on_app_scheme, sends commands through on_invoke to the bridge, and gets answers and
 * events back on the main thread. Each Window record is owned by windows_ and handed to signal
 * handlers as a raw pointer until on_window_destroy frees it. Windows are touched on the main
 * thread, so work from elsewhere goes through run_on_main, while labels_ is a locked copy of the
 * window names.
 */
#include "shell/gtk_shell.h"

#include <glib-unix.h>

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include "acl/run_key.h"
#include "plugins/app_info.h"
#include "plugins/info_plugins.h"
#include "protocol/page_image_protocol.h"
#include "shell/scheme_response.h"
#include "shell/window_icon.h"
#include "startup/startup.h"
#include "updater/release_install.h"

namespace kv {

namespace {

// "scheme://host[:port]" of a URI, or "" when it has none.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  std::string u(uri);
  auto colon = u.find("://");
  if (colon == std::string::npos) return {};
  // The search starts after "://" so its slashes do not count. With no path, query or fragment it
  // finds nothing and the whole text is returned.
  auto end = u.find_first_of("/?#", colon + 3);
  return u.substr(0, end);
}

// The script that gives the page its window label and the per-run key, in the top frame only.
std::string ipc_script(const std::string& key, const std::string& label) {
  // dump_json quotes and escapes both values, so neither can break out of its string literal.
  return "Object.defineProperty(window, '__KORVANEL_IPC__', {value: {key: " + dump_json(Json(key)) +
         ", label: " + dump_json(Json(label)) + "}, writable: false, configurable: false});";
}

// Page console lines reach standard error when KORVANEL_CONSOLE is set (WebKit keeps them).
const char* kConsoleForwarding = R"JS(
(() => {
  const h = window.webkit.messageHandlers.korvanelConsole;
  for (const level of ["log", "info", "warn", "error"]) {
    const orig = console[level].bind(console);
    console[level] = (...a) => { try { h.postMessage(level + ": " + a.map(String).join(" ")); } catch {} orig(...a); };
  }
})();
)JS";

// Carries a C++ callable through the single pointer a GLib callback receives.
struct MainCall {
  std::function<void()> fn;
};

// Takes ownership of the call, and removes the source so that it runs once.
gboolean run_main_call(gpointer p) {
  std::unique_ptr<MainCall> call(static_cast<MainCall*>(p));
  call->fn();
  return G_SOURCE_REMOVE;
}

void on_console_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* v = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_to_string(v);
  std::fprintf(stderr, "[page] %s\n", text);
  g_free(text);
}

// The configuration's raw RGBA icon as a pixbuf (a new reference), or null when it is not one.
GdkPixbuf* window_icon(const Bytes& rgba) {
  // The pixbuf reads side × side × 4 bytes from the buffer, so any other size is turned down
  // first.
  if (rgba.size() != kWindowIconBytes) return nullptr;
  // g_bytes_new copies the pixels and the pixbuf keeps its own reference, so neither rgba nor this
  // reference is needed afterwards.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide, kWindowIconSide,
                                              kWindowIconSide * 4);
  g_bytes_unref(bytes);
  return icon;
}

}  // namespace

// On the thread that runs the main loop, fn executes before this returns; from another thread,
// while the loop runs, it is queued. Callers must therefore cope with both, and what fn captures
// has to live until it has run.
void run_on_main(std::function<void()> fn) {
  g_main_context_invoke(nullptr, run_main_call, new MainCall{std::move(fn)});
}

GtkShell::GtkShell(const ShellConfig& config, AppState& state, bool automation, std::vector<std::string> args)
    : config_(config), state_(state), automation_(automation), args_(std::move(args)), key_(new_run_key()) {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the length it returns bounds the copy. On failure
  // exe_path_ stays empty and resource_dir() answers nothing.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) exe_path_.assign(buf, buf + n);
}

GtkShell::~GtkShell() {
  if (icon_) g_object_unref(icon_);
  if (private_ctx_) g_object_unref(private_ctx_);
  if (shared_ctx_) g_object_unref(shared_ctx_);
}

std::filesystem::path GtkShell::app_data_dir() const { return default_app_data_dir(); }

std::optional<std::filesystem::path> GtkShell::resource_dir() const {
  if (exe_path_.empty()) return std::nullopt;
  return exe_path_.parent_path() / "resources";
}

// Schemes are registered per context, so each context needs this before a view in it loads a page.
// Marking them secure and CORS-enabled lets pages served from one scheme request the other without
// mixed-content blocking.
void GtkShell::setup_context(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, "app", on_app_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(ctx, "korvanel", on_korvanel_scheme, this, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(ctx);
  for (const char* scheme : {"app", "korvanel"}) {
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
  }
}

// The private context exists once start() has run. The shared one is made when a window first
// needs it and keeps its data on disk under "webview". The caller borrows the pointer, and the
// view takes a reference of its own.
WebKitWebContext* GtkShell::context_for(bool private_view) {
  if (private_view) return private_ctx_;
  if (!shared_ctx_) {
    std::string data = (app_data_dir() / "webview").string();
    WebKitWebsiteDataManager* dm =
        webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", data.c_str(), nullptr);
    shared_ctx_ = webkit_web_context_new_with_website_data_manager(dm);
    g_object_unref(dm);
    setup_context(shared_ctx_);
  }
  return shared_ctx_;
}

void GtkShell::start() {
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new_ephemeral();
  private_ctx_ = webkit_web_context_new_with_website_data_manager(dm);
  g_object_unref(dm);
  setup_context(private_ctx_);
  mark_start_step("web context made");
  // Made before the first window because create_window reads icon_.
  icon_ = window_icon(config_.window_icon);
  if (automation_) {
    webkit_web_context_set_automation_allowed(private_ctx_, TRUE);
    g_signal_connect(private_ctx_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  // A session that ends (logout, shutdown, a closed terminal) must not take the last changes along.
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(sig, on_end_signal, this);
  const WindowConfig& m = config_.main_window;
  create_window(m.label, config_.start_url, m.title, m.width, m.height, true);
  // The page's own scripts and styles decompress while the web process starts.
  if (auto index = config_.assets.serve("/index.html")) {
    const std::string_view html(reinterpret_cast<const char*>(index->body.data()), index->body.size());
    prewarm_ = std::make_unique<AssetPrewarm>(config_.assets, page_asset_keys(html));
  }
}

GtkShell::Window* GtkShell::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Builds the record, the script channel, the view and the GTK window, then loads the address. The
// main window additionally gets the private context if configured, the painted report, its own
// decoration and transparency settings, and the close question.
GtkShell::Window* GtkShell::create_window(const std::string& label, const std::string& url, const std::string& title,
                                          int width, int height, bool main_window) {
  auto w = std::make_unique<Window>();
  w->shell = this;
  w->label = label;
  const WindowConfig& m = config_.main_window;
  bool private_view = main_window && m.private_view;

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "korvanel", nullptr);
  // The handlers keep this record's address. It stays valid when the unique_ptr moves into
  // windows_, since the record itself does not move.
  g_signal_connect(ucm, "script-message-with-reply-received::korvanel", G_CALLBACK(on_invoke), w.get());
  WebKitUserScript* script = webkit_user_script_new(ipc_script(key_, label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // Added before the load, so the label and key are in place when the page's first script runs.
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // The main page says when its first frame is painted (its static first screen, before its code
  // runs): logged once, beside the ready line. The handler carries nothing back to the page.
  if (main_window) {
    webkit_user_content_manager_register_script_message_handler(ucm, "korvanelFrame");
    g_signal_connect(ucm, "script-message-received::korvanelFrame", G_CALLBACK(on_frame_painted), this);
  }
  if (std::getenv("KORVANEL_CONSOLE")) {
    webkit_user_content_manager_register_script_message_handler(ucm, "korvanelConsole");
    g_signal_connect(ucm, "script-message-received::korvanelConsole", G_CALLBACK(on_console_message), nullptr);
    WebKitUserScript* console = webkit_user_script_new(kConsoleForwarding, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, console);
    webkit_user_script_unref(console);
  }

  // The context, content manager and automation flag can be set only at construction, hence
  // g_object_new with properties.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(private_view),
                                         "user-content-manager", ucm, "is-controlled-by-automation",
                                         automation_ && main_window, nullptr));
  // The view holds its own reference to the content manager.
  g_object_unref(ucm);
  if (main_window) mark_start_step("view made");
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  w->gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w->gtk_window);
  gtk_window_set_title(win, title.c_str());
  gtk_window_set_default_size(win, width, height);
  gtk_window_set_decorated(win, main_window ? m.decorated : TRUE);
  gtk_window_set_resizable(win, m.resizable);
  if (icon_) gtk_window_set_icon(win, icon_);
  if (main_window && m.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(w->gtk_window);
    // Transparency needs both an RGBA visual and a running compositor; otherwise the window stays
    // opaque. The visual must be set before the window is realized, which happens when it is shown
    // below.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && gdk_screen_is_composited(screen)) {
      gtk_widget_set_visual(w->gtk_window, visual);
      GdkRGBA clear = {0, 0, 0, 0};
      webkit_web_view_set_background_color(w->view, &clear);
    }
  }
  gtk_container_add(GTK_CONTAINER(w->gtk_window), GTK_WIDGET(w->view));

  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w.get());
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w.get());
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w.get());
  g_signal_connect(w->gtk_window, "destroy", G_CALLBACK(on_window_destroy), w.get());
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_button_press), w.get());
  // Page viewers hold nothing to save: the window manager closes them at once.
  if (main_window) g_signal_connect(w->gtk_window, "delete-event", G_CALLBACK(on_delete_event), w.get());

  // Taken before the move, which leaves w null.
  Window* raw = w.get();
  windows_[label] = std::move(w);
  {
    std::lock_guard<std::mutex> g(labels_mutex_);
    labels_.insert(label);
  }
  // The view's web process is spawned here.
  webkit_web_view_load_uri(raw->view, url.c_str());
  if (main_window) mark_start_step("load called");
  gtk_widget_show_all(raw->gtk_window);
  return raw;
}

// Reads the locked set of labels instead of windows_, so it does not depend on the main thread.
bool GtkShell::has_window(const std::string& label) const {
  std::lock_guard<std::mutex> g(labels_mutex_);
  return labels_.count(label) > 0;
}

void GtkShell::focus_main() {
  if (Window* w = find("main")) gtk_window_present(GTK_WINDOW(w->gtk_window));
}

// Going through the queue even when the page is ready keeps events in the order they were sent.
void GtkShell::queue_event(Window& w, const std::string& message) {
  w.pending.push_back(message);
  flush(w);
}

// Does nothing until the page is ready, so events wait in pending for page_ready(). Each message
// is JSON text, placed directly as the argument of the deliver call.
void GtkShell::flush(Window& w) {
  if (!w.ready) return;
  while (!w.pending.empty()) {
    std::string js = "window.__KORVANEL_IPC__.deliver(" + w.pending.front() + ")";
    // The text is already copied into js, so the entry can go. The script's outcome is not
    // awaited.
    w.pending.pop_front();
    webkit_web_view_evaluate_javascript(w.view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
}

void GtkShell::emit(const std::string& event, const Json& payload) {
  // Serialized on the calling thread, so the payload reference need not outlive the call, and once
  // for all windows.
  std::string message = dump_json(Json{{"event", event}, {"payload", payload}});
  run_on_main([this, message] {
    for (auto& [label, w] : windows_) queue_event(*w, message);
  });
}

void GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  std::string message = dump_json(Json{{"event", event}, {"payload", payload}});
  run_on_main([this, label, message] {
    // Looked up at delivery time: if the window has closed by then, the event is dropped.
    if (Window* w = find(label)) queue_event(*w, message);
  });
}

// Opens the window's queue and delivers what has waited. It runs again after each page load,
// because on_load_changed clears the flag, but the timing line is printed for the first main page
// alone.
void GtkShell::page_ready(const std::string& label) {
  run_on_main([this, label] {
    if (Window* w = find(label)) {
      w->ready = true;
      flush(*w);
    }
    if (label == "main" && !first_ready_reported_) {
      first_ready_reported_ = true;
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
      // The step list starts with ", ", which the + 2 skips: ", view made 30, load called 41"
      // prints as "view made 30, load called 41".
      std::printf("%s: Main page ready %lld ms after start (%s)\n", kShellName, static_cast<long long>(ms.count()),
                  start_steps_.empty() ? "" : start_steps_.c_str() + 2);
      std::fflush(stdout);
    }
  });
}

void GtkShell::on_frame_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  // A reloaded page paints again, so later messages are ignored.
  if (shell->first_paint_reported_) return;
  shell->first_paint_reported_ = true;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shell->started_);
  std::printf("%s: Main page painted %lld ms after start\n", kShellName, static_cast<long long>(ms.count()));
  std::fflush(stdout);
}

// Records the time from program start to the end of the step, not the step's own duration: steps
// ending at 12 and 30 ms read 12 and 30, not 12 and 18.
void GtkShell::mark_start_step(const char* step, std::chrono::steady_clock::time_point ended) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - started_);
  start_steps_ += std::string(", ") + step + " " + std::to_string(ms.count());
}

bool GtkShell::allowed_navigation(const std::string& uri) const {
  if (uri == "about:blank") return true;
  for (const auto& origin : config_.capability_origins)
    if (uri.rfind(origin + "/", 0) == 0 || uri == origin) return true;
  return false;
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer p) {
  auto* w = static_cast<Window*>(p);
  // For other decisions, such as responses, FALSE leaves WebKit's default handling in place.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  // Only a navigation inside the view can proceed. A request for a new window falls through even
  // for an allowed address, and so never opens one here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && w->shell->allowed_navigation(target)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Links the user followed leave for the system browser; dropped files and the rest go nowhere.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    auto r = open_url_externally(Json{{"url", target}});
    if (!r) std::fprintf(stderr, "korvanel: %s\n", r.error().c_str());
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer p) {
  // A new page has not registered its listeners yet: queue its events again.
  if (event == WEBKIT_LOAD_STARTED) {
    auto* w = static_cast<Window*>(p);
    w->ready = false;
    // Also advances the serial, so a late answer from the old page cannot affect the new one.
    w->close.forget();
  }
}

void GtkShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer p) {
  // Nothing in the page can answer any more: the next close request closes at once.
  static_cast<Window*>(p)->ready = false;
}

// TRUE stops GTK's default handler, which would destroy the window, while the page is being asked.
// FALSE lets it run, and on_window_destroy follows.
gboolean GtkShell::on_delete_event(GtkWidget*, GdkEvent*, gpointer p) {
  auto* w = static_cast<Window*>(p);
  if (w->close.on_request(w->ready) == CloseStep::CloseNow) return FALSE;  // GTK destroys the window
  w->shell->ask_page_to_close(*w);
  return TRUE;
}

namespace {

// The window may be gone when the answer arrives, so this holds its label to look up again, not a
// pointer to its record.
struct CloseAsk {
  GtkShell* shell;
  std::string label;
  std::uint64_t serial;
};

}  // namespace

// The comparison with true makes the script's result a plain boolean whatever deliver returns. The
// current serial goes along so that on_close_answer can match the answer to this request.
void GtkShell::ask_page_to_close(Window& w) {
  // Not queued: the page is ready, and its answer (a listener took it) decides whether to wait.
  std::string js = "window.__KORVANEL_IPC__.deliver(" +
                   dump_json(Json{{"event", kCloseRequestedEvent}, {"payload", nullptr}}) + ") === true";
  webkit_web_view_evaluate_javascript(w.view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                      on_close_answer, new CloseAsk{this, w.label, w.close.serial()});
}

void GtkShell::on_close_answer(GObject* view, GAsyncResult* result, gpointer p) {
  std::unique_ptr<CloseAsk> ask(static_cast<CloseAsk*>(p));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A script error, a missing value or a non-boolean all count as not taken, which lets the window
  // close.
  bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (error) {
    std::fprintf(stderr, "korvanel: the page did not take the close request: %s\n", error->message);
    g_error_free(error);
  }
  if (value) g_object_unref(value);
  Window* w = ask->shell->find(ask->label);
  // The view is compared because a new window may have taken the same label since. The serial then
  // rules out an answer to an earlier request.
  if (w && G_OBJECT(w->view) == view && w->close.on_answer(ask->serial, taken) == CloseStep::CloseNow)
    gtk_widget_destroy(w->gtk_window);  // frees `w`
}

// Gives the page a limited time to finish before the process ends. If it takes the event, the loop
// ends when the page closes the main window or when the grace time runs out, whichever comes
// first.
void GtkShell::end_session() {
  Window* w = find("main");
  // The exchange stands first so that the flag is set whichever way the test goes. A second signal
  // finds it set and quits at once, as does a missing window or a page that is not ready.
  if (std::exchange(ending_, true) || !w || !w->ready) {
    gtk_main_quit();
    return;
  }
  // Started before the page is asked, so a page that hangs and never answers cannot hold up the
  // exit.
  g_timeout_add(kSessionEndGraceMs, on_end_grace_over, this);
  std::string js = "window.__KORVANEL_IPC__.deliver(" +
                   dump_json(Json{{"event", kSessionEndingEvent}, {"payload", nullptr}}) + ") === true";
  webkit_web_view_evaluate_javascript(w->view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                      on_end_answer, this);
}

// GLib runs this from the main loop, not inside the signal handler, so GTK calls are allowed.
// Continuing keeps the watch alive for a second signal.
gboolean GtkShell::on_end_signal(gpointer self) {
  static_cast<GtkShell*>(self)->end_session();
  return G_SOURCE_CONTINUE;
}

gboolean GtkShell::on_end_grace_over(gpointer) {
  std::fprintf(stderr, "korvanel: the page did not close within %u ms of the session's end\n", kSessionEndGraceMs);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void GtkShell::on_end_answer(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (error) {
    std::fprintf(stderr, "korvanel: the page did not take the session's end: %s\n", error->message);
    g_error_free(error);
  }
  if (value) g_object_unref(value);
  // Nobody took the event, so there is nothing to wait for. Otherwise the grace timer stays as the
  // limit.
  if (!taken) gtk_main_quit();
}

gboolean GtkShell::on_button_press(GtkWidget*, GdkEventButton* event, gpointer p) {
  auto* w = static_cast<Window*>(p);
  // GTK sends an additional double-click event of another type, which this test leaves out. The
  // coordinates kept are relative to the screen, not the window.
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    w->pressed = true;
    w->press_x = static_cast<int>(event->x_root);
    w->press_y = static_cast<int>(event->y_root);
  }
  return FALSE;  // the page gets the press as usual
}

// Destroying the window directly raises no delete-event, so a page that closes itself is not asked
// again.
void GtkShell::on_view_close(WebKitWebView*, gpointer p) { gtk_widget_destroy(static_cast<Window*>(p)->gtk_window); }

// The single place where a window's record is freed, whichever path closed it. Closing the main
// window also ends the main loop.
void GtkShell::on_window_destroy(GtkWidget*, gpointer p) {
  auto* w = static_cast<Window*>(p);
  GtkShell* shell = w->shell;
  // Copied because erasing the record frees the original while the label is still needed.
  std::string label = w->label;
  // The view goes down after this handler: none of its signals may reach the freed record.
  g_signal_handlers_disconnect_by_data(w->view, w);
  // The content manager has on_invoke connected with this record, so it must be cut off as well.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(w->view), w);
  {
    std::lock_guard<std::mutex> g(shell->labels_mutex_);
    shell->labels_.erase(label);
  }
  shell->windows_.erase(label);  // frees `w`
  if (label == "main") gtk_main_quit();
}

// Serves the embedded front end: an address under the application's origin is cut down to its
// path, "/index.html" for example, and looked up. A foreign origin or unknown path gets a 404 with
// an empty body.
void GtkShell::on_app_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (!std::exchange(shell->page_requested_, true)) shell->mark_start_step("page requested");
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string prefix = std::string(kAppOrigin);
  std::optional<ServedAsset> asset;
  if (uri.rfind(prefix + "/", 0) == 0) {
    const std::string path = uri.substr(prefix.size());
    // A file already decompressed ahead of time is taken first; without one the asset table
    // supplies it.
    if (shell->prewarm_) asset = shell->prewarm_->take(path);
    if (!asset) asset = shell->config_.assets.serve(path);
  }
  if (!asset) {
    finish_scheme_request(request, 404, {{"Content-Type", "text/plain"}}, std::make_shared<const Bytes>());
    return;
  }
  Headers headers = {{"Content-Type", asset->content_type}, {"Cache-Control", "no-store"}};
  // The policy belongs to documents, so other assets go without it. Matching the start accepts a
  // type with parameters, such as "text/html; charset=utf-8".
  if (asset->content_type.rfind("text/html", 0) == 0) headers.emplace_back("Content-Security-Policy", shell->config_.csp);
  finish_scheme_request(request, 200, headers, std::make_shared<const Bytes>(std::move(asset->body)));
}

// Answers page image requests through handle_page_image_request. The browser's OPTIONS preflight
// is settled here with a 204 and does not reach that handler.
void GtkShell::on_korvanel_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    finish_scheme_request(request, 204,
                          {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Allow-Headers", "*"}, {"Content-Type", "text/plain"}},
                          std::make_shared<const Bytes>());
    return;
  }
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* accept = asked ? soup_message_headers_get_one(asked, "Accept") : nullptr;
  ProtocolResponse r = handle_page_image_request(shell->state_, webkit_uri_scheme_request_get_uri(request), accept ? accept : "");
  Headers headers(r.headers.begin(), r.headers.end());
  // Finds out whether the handler named a content type; if not, the body is labelled as plain
  // bytes.
  bool typed = false;
  for (const auto& [k, v] : headers) typed = typed || k == "Content-Type";
  if (!typed) headers.emplace_back("Content-Type", "application/octet-stream");
  finish_scheme_request(request, r.status, headers, r.body);
}

// A message has three parts split by line feeds: command, run key and arguments. Of
// "get_setting\nK\n{}" the command is "get_setting", the key "K" and the arguments "{}". Later
// line feeds stay in the arguments, since only the first two are searched for.
gboolean GtkShell::on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer p) {
  auto* w = static_cast<Window*>(p);
  GtkShell* shell = w->shell;
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "invalid invocation");
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(value);
  std::string text(raw);
  g_free(raw);
  auto nl1 = text.find('\n');
  // A missing first line feed is passed on as npos, so the one test below covers both cases.
  auto nl2 = nl1 == std::string::npos ? nl1 : text.find('\n', nl1 + 1);
  if (nl2 == std::string::npos) {
    webkit_script_message_reply_return_error_message(reply, "invalid invocation");
    return TRUE;
  }
  std::string command = text.substr(0, nl1);
  std::string key = text.substr(nl1 + 1, nl2 - nl1 - 1);
  std::string args = text.substr(nl2 + 1);
  // The key is compared before the command is passed on. A call arriving while no bridge is set
  // gets the same refusal.
  if (!same_run_key(key, shell->key_) || !shell->bridge_) {
    std::string refusal = "Command " + command + " not allowed by ACL";
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return TRUE;
  }
  // The origin comes from the view's current address, not from anything the message says.
  CallSource source{w->label, origin_of(webkit_web_view_get_uri(w->view))};
  // The answer can come after this handler returns, so the reply and the script context are kept
  // alive by references. The answering callback drops both, so it must be called exactly once.
  webkit_script_message_reply_ref(reply);
  JSCContext* ctx = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  shell->bridge_->invoke(source, command, args, [reply, ctx](Answer a) {
    // Task answers arrive on workers: WebKit is answered on the main thread only.
    run_on_main([reply, ctx, a = std::move(a)] {
      if (a.ok) {
        JSCValue* v = jsc_value_new_string(ctx, a.json.c_str());  // JSON text holds no NUL
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
      } else {
        // Errors arrive as JSON. A string such as "not found" is unwrapped to its bare text, while
        // an object, or text that does not parse, is passed on as it stands.
        Json text = Json::parse(a.json, nullptr, false);
        std::string message = text.is_string() ? text.get<std::string>() : a.json;
        webkit_script_message_reply_return_error_message(reply, message.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(ctx);
    });
  });
  return TRUE;
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, 0, 1, 16);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

// Hands the automation session the existing main view instead of opening another, or null when the
// main window is gone.
WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  Window* main = static_cast<GtkShell*>(self)->find("main");
  return main ? main->view : nullptr;
}

void GtkShell::exit_process(int code) {
  run_on_main([this, code] {
    // Stored before the loop is told to stop, so the code is in place once the loop returns.
    exit_code_ = code;
    gtk_main_quit();
  });
}

// Replaces this process with a new run of the executable, using the same arguments. execv returns
// only on failure, so what follows it is the failure path and this process keeps running.
void GtkShell::relaunch() {
  run_on_main([this] {
    std::vector<char*> argv;
    // The pointers refer to the strings in args_, which outlive the call; execv needs the null
    // entry as the end mark.
    for (auto& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Text still buffered in the standard streams would be lost when the process image is
    // replaced.
    std::fflush(nullptr);
    // The instance lock and socket close on exec, so the new process becomes the primary.
    execv(exe_path_.c_str(), argv.data());
    std::fprintf(stderr, "korvanel: relaunch failed: %s\n", std::strerror(errno));
    // The running version goes on; the installed one must not be the next to start.
    if (bridge_ && bridge_->updater().installed()) {
      auto restored = restore_previous_install(bridge_->updater().config().install_dir);
      if (!restored) std::fprintf(stderr, "korvanel: %s\n", restored.error().c_str());
    }
  });
}

std::vector<std::string> GtkShell::deep_links() const {
  std::vector<std::string> links;
  // Starts at 1 to skip the program's own name.
  for (std::size_t i = 1; i < args_.size(); ++i)
    if (args_[i].rfind("korvanel-app:", 0) == 0) links.push_back(args_[i]);
  return links;
}

}  // namespace kv
