// Window operations of the front end, and new page-viewer windows.
#include <cstring>

#include "acl/capability.h"
#include "plugins/plugin_args.h"
#include "shell/gtk_shell.h"

namespace kv {

namespace {

// Accepts 1 to 128 bytes, each a letter, a digit or one of - _ : /, so "viewer:a/2" passes while
// an empty label or "my window" (the space) is refused.
bool valid_label(const std::string& label) {
  if (label.empty() || label.size() > 128) return false;
  for (char c : label)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '/')) return false;
  return true;
}

// Reads any JSON number through double and truncates it, so 640.9 gives 640; a missing key or a
// value of another type gives `fallback`.
int int_arg(const Json& args, const char* key, int fallback) {
  auto it = args.find(key);
  return it != args.end() && it->is_number() ? static_cast<int>(it->get<double>()) : fallback;
}

// A window move takes the pointer from the page: the page saw the primary press that began it
// but never sees its release, and would take the next press for the same held button (the first
// click after a move was lost). The release it would have seen ends the press.
void end_press_in_page(GtkWidget* view, int x_root, int y_root) {
  // A widget that is not realized has no GdkWindow, so there is nothing to address the release to.
  GdkWindow* target = gtk_widget_get_window(view);
  if (!target) return;
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(target, &origin_x, &origin_y);
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  // The event owns a reference to its window and gives it up when freed, so it must take one of
  // its own here; otherwise the free would drop a reference that belongs to the widget.
  release->button.window = GDK_WINDOW(g_object_ref(target));
  release->button.send_event = TRUE;
  release->button.time = GDK_CURRENT_TIME;
  // Event coordinates are relative to the view's window: a press at screen x 500 with the window's
  // origin at 420 becomes 80.
  release->button.x = x_root - origin_x;
  release->button.y = y_root - origin_y;
  release->button.x_root = x_root;
  release->button.y_root = y_root;
  release->button.button = 1;
  // GDK reports the state from just before the event, so a release of button 1 still shows that
  // button as held.
  release->button.state = GDK_BUTTON1_MASK;
  gdk_event_set_device(release, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view))));
  gtk_widget_event(view, release);
  gdk_event_free(release);  // drops the window's reference too
}

}  // namespace

// The lambda copies its arguments because it may run after the caller has returned. Each path
// replies once: queries and errors return with their own answer, while actions fall through to the
// null answer at the end.
void GtkShell::window_op(const std::string& label, const std::string& op, const Json& args, Responder reply) {
  run_on_main([this, label, op, args, reply] {
    if (op == "get_all_windows" || op == "get_all_webviews") {
      Json labels = Json::array();
      for (const auto& [l, w] : windows_) labels.push_back(l);
      return reply(ok_answer(labels));
    }
    // Handled before the lookup of `label`, since the window to create is named in `args`.
    if (op == "create_webview_window") {
      std::string new_label = text_arg(args, "label");
      std::string url = text_arg(args, "url");
      if (!valid_label(new_label)) return reply(error_answer("invalid window label: " + new_label));
      if (find(new_label)) return reply(error_answer("a window with the label `" + new_label + "` already exists"));
      // Only pages of the app itself: a path ("/?mode=viewer...") or an address on its origin.
      const char* own = config_.dev_build ? kDevelopmentUrlOrigin : kAppOrigin;
      // rfind with position 0 tests only the start: "/?mode=viewer" gets the app's origin in
      // front, anything else stays as it is and must pass allowed_navigation.
      std::string full = url.rfind("/", 0) == 0 ? own + url : url;
      if (!allowed_navigation(full)) return reply(error_answer("window URL not allowed: " + url));
      std::string title = text_arg(args, "title");
      create_window(new_label, full, title.empty() ? config_.product_name : title, int_arg(args, "width", 800),
                    int_arg(args, "height", 600), false);
      return reply(ok_answer(Json()));
    }
    // Looked up here on the main thread, since the window may have gone between the request and
    // this run.
    Window* w = find(label);
    if (!w) return reply(error_answer("window not found: " + label));
    GtkWindow* win = GTK_WINDOW(w->gtk_window);
    if (op == "set_title") {
      gtk_window_set_title(win, text_arg(args, "title").c_str());
    } else if (op == "close") {
      // Neither `w` nor `win` may be used after this; the closing reply needs neither.
      gtk_widget_destroy(w->gtk_window);  // frees `w`
    } else if (op == "minimize") {
      gtk_window_iconify(win);
    } else if (op == "maximize") {
      gtk_window_maximize(win);
    } else if (op == "unmaximize") {
      gtk_window_unmaximize(win);
    } else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
      if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
      else gtk_window_maximize(win);
    } else if (op == "center") {
      gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    } else if (op == "start_dragging") {
      // Without a recorded press, the pointer's present position is the starting point instead.
      int x = w->press_x, y = w->press_y;
      if (!w->pressed) {
        GdkDisplay* display = gtk_widget_get_display(w->gtk_window);
        gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
      }
      gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
      // Uses the same point as the drag, so the page sees the release where the press was.
      end_press_in_page(GTK_WIDGET(w->view), x, y);
    } else if (op == "is_maximized") {
      return reply(ok_answer(Json(static_cast<bool>(gtk_window_is_maximized(win)))));
    } else if (op == "is_minimized") {
      // Null until the window is realized, which then counts as not minimized.
      GdkWindow* gw = gtk_widget_get_window(w->gtk_window);
      return reply(ok_answer(Json(gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED))));
    } else if (op == "is_fullscreen") {
      return reply(ok_answer(Json(false)));
    } else if (op == "is_focused") {
      return reply(ok_answer(Json(static_cast<bool>(gtk_window_is_active(win)))));
    } else if (op == "is_visible") {
      return reply(ok_answer(Json(static_cast<bool>(gtk_widget_get_visible(w->gtk_window)))));
    } else if (op == "is_decorated") {
      return reply(ok_answer(Json(static_cast<bool>(gtk_window_get_decorated(win)))));
    } else if (op == "is_resizable") {
      return reply(ok_answer(Json(static_cast<bool>(gtk_window_get_resizable(win)))));
    } else if (op == "inner_size" || op == "outer_size" || op == "webview_size") {
      // GTK counts in logical pixels and the answer is in device pixels: 800x600 at scale 2 is
      // reported as 1600x1200.
      int scale = gtk_widget_get_scale_factor(w->gtk_window);
      int width = 0, height = 0;
      gtk_window_get_size(win, &width, &height);
      return reply(ok_answer(Json{{"width", width * scale}, {"height", height * scale}}));
    } else if (op == "inner_position" || op == "outer_position" || op == "webview_position") {
      int x = 0, y = 0;
      gtk_window_get_position(win, &x, &y);
      return reply(ok_answer(Json{{"x", x}, {"y", y}}));
    } else if (op == "scale_factor") {
      return reply(ok_answer(Json(gtk_widget_get_scale_factor(w->gtk_window))));
    } else if (op == "title") {
      // GTK returns null when no title was set, and the page then gets an empty string.
      const char* t = gtk_window_get_title(win);
      return reply(ok_answer(Json(t ? t : "")));
    } else if (op == "theme") {
      return reply(ok_answer(Json()));
    } else if (op == "internal_toggle_devtools") {
      // Developer tools are off in this build.
    } else {
      // Returning here keeps an unknown operation from reaching the success answer below.
      return reply(error_answer("Command plugin:window|" + op + " not found"));
    }
    reply(ok_answer(Json()));
  });
}

}  // namespace kv
