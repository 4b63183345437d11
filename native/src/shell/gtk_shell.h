// The desktop shell over WebKitGTK: windows and their web views, the app:// asset scheme and
// the korvanel:// page-image scheme, the invoke channel (a script message handler with reply,
// checked against the per-run key, the page's origin and the window's label), events queued
// per window until its page is ready, confined navigation, dialogs and window operations.
// Everything here runs on the GTK main thread, except the ShellHost calls that say otherwise.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "assets/asset_prewarm.h"
#include "plugins/bridge.h"
#include "shell/close_request.h"
#include "shell/shell_config.h"

namespace kv {

// What the main window's page hears when the window manager asks to close the window (payload
// null). The page answers by closing the window itself, or not at all after "Cancel".
inline constexpr const char* kCloseRequestedEvent = "window-close-requested";

// What the main window's page hears when the session ends (SIGTERM, SIGHUP, SIGINT; payload
// null). The page writes what waits for its store and closes the window without asking.
inline constexpr const char* kSessionEndingEvent = "session-ending";

// How long the page has to close its window once the session ends, before the process goes anyway.
inline constexpr unsigned kSessionEndGraceMs = 10000;

// Runs `fn` on the GTK main thread (at once when called there). Safe from any thread.
void run_on_main(std::function<void()> fn);

class GtkShell : public ShellHost {
 public:
  // `state` must outlive the shell; `automation` lets WebKitWebDriver drive the main window.
  GtkShell(const ShellConfig& config, AppState& state, bool automation, std::vector<std::string> args);
  ~GtkShell() override;

  void set_bridge(Bridge* bridge) { bridge_ = bridge; }
  // When the process started, for the lines printed at the main page's first painted frame and at
  // its first ready signal (the application in place, its listeners registered).
  void set_start_time(std::chrono::steady_clock::time_point t) { started_ = t; }
  // Notes when a step of the start-up ended (main thread), for that line.
  void mark_start_step(const char* step,
                       std::chrono::steady_clock::time_point ended = std::chrono::steady_clock::now());
  // Creates the web contexts and the configured window; after gtk_init.
  void start();
  void focus_main();
  // Exit status asked for by the front end (process exit), 0 otherwise.
  int exit_code() const { return exit_code_; }

  // AppHandle / ShellHost (emit, emit_to, has_window: any thread)
  std::filesystem::path app_data_dir() const override;
  std::optional<std::filesystem::path> resource_dir() const override;
  // The folder the executable was started from (the install folder).
  std::filesystem::path install_dir() const { return exe_path_.parent_path(); }
  bool has_window(const std::string& label) const override;
  void emit(const std::string& event, const Json& payload) override;
  void emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void page_ready(const std::string& label) override;
  void window_op(const std::string& label, const std::string& op, const Json& args, Responder reply) override;
  void dialog(const std::string& label, const std::string& kind, const Json& args, Responder reply) override;
  void exit_process(int code) override;
  void relaunch() override;
  // The session ends: the main page is asked to keep its work and close; the loop ends when the
  // window goes, at once without a ready page, at a second request or after kSessionEndGraceMs.
  void end_session();
  std::vector<std::string> deep_links() const override;

  struct Window {
    GtkShell* shell = nullptr;
    std::string label;
    GtkWidget* gtk_window = nullptr;
    WebKitWebView* view = nullptr;
    bool ready = false;
    std::deque<std::string> pending;  // event messages waiting for the page
    CloseRequests close;              // the main window's close requests from the window manager
    // Where the last primary press was, on the screen: a window drag starts from there, since the
    // pointer may have moved on before the page asks for the drag.
    bool pressed = false;
    int press_x = 0, press_y = 0;
  };

 private:
  Window* create_window(const std::string& label, const std::string& url, const std::string& title, int width,
                        int height, bool main_window);
  WebKitWebContext* context_for(bool private_view);
  void setup_context(WebKitWebContext* ctx);
  void queue_event(Window& w, const std::string& message);
  void ask_page_to_close(Window& w);
  void flush(Window& w);
  Window* find(const std::string& label);
  bool allowed_navigation(const std::string& uri) const;

  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
  static void on_korvanel_scheme(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer w);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer w);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer w);
  static void on_frame_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer w);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer w);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer w);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer w);
  static void on_close_answer(GObject* view, GAsyncResult* result, gpointer ask);
  static gboolean on_end_signal(gpointer self);
  static gboolean on_end_grace_over(gpointer self);
  static void on_end_answer(GObject* view, GAsyncResult* result, gpointer self);
  static void on_window_destroy(GtkWidget*, gpointer w);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  const ShellConfig& config_;
  AppState& state_;
  bool automation_;
  std::vector<std::string> args_;
  std::filesystem::path exe_path_;  // read at start: after an update swap, the new version sits here
  std::string key_;
  Bridge* bridge_ = nullptr;
  WebKitWebContext* private_ctx_ = nullptr;
  WebKitWebContext* shared_ctx_ = nullptr;
  GdkPixbuf* icon_ = nullptr;  // every window's icon, from the configuration
  std::unique_ptr<AssetPrewarm> prewarm_;  // the index page's own files, from start()
  std::map<std::string, std::unique_ptr<Window>> windows_;
  mutable std::mutex labels_mutex_;
  std::set<std::string> labels_;  // the open windows, for other threads
  int exit_code_ = 0;
  bool ending_ = false;  // end_session has asked the page
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool first_ready_reported_ = false;
  bool first_paint_reported_ = false;
  bool page_requested_ = false;
  std::string start_steps_;  // ", <step> <ms>" for each step marked so far
};

}  // namespace kv
