/*
 * Queues events as JSON text per window label and hands them out one at a time to the stream
 * attached to that label. Emitting adds to the queues under mutex_ and then notifies changed_;
 * next_message takes from the front once page_ready has marked the window ready. Attaching a
 * stream raises the window's generation, which makes an older stream's next_message return the
 * empty text and its detach change nothing.
 */
#include "devhost/devhost_host.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "plugins/app_info.h"

namespace kv {

namespace {
// Enough for any burst of events a test makes; the oldest go first beyond it.
constexpr std::size_t kMaxQueued = 10000;

std::string message_of(const std::string& event, const Json& payload) {
  return dump_json(Json{{"event", event}, {"payload", payload}});
}
}  // namespace

// operator[] creates the "main" entry, so events emitted before its page attaches are queued, not
// lost.
DevhostHost::DevhostHost(std::filesystem::path app_data) : app_data_(std::move(app_data)) { windows_["main"]; }

bool DevhostHost::has_window(const std::string& label) const {
  std::lock_guard<std::mutex> g(mutex_);
  return windows_.count(label) > 0;
}

// Callers hold mutex_. Testing for equality is enough, as each call adds one message.
void DevhostHost::push(Window& w, const std::string& message) {
  if (w.queue.size() == kMaxQueued) w.queue.pop_front();
  w.queue.push_back(message);
}

void DevhostHost::emit(const std::string& event, const Json& payload) {
  std::string m = message_of(event, payload);
  {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& [label, w] : windows_) push(w, m);
  }
  changed_.notify_all();
}

void DevhostHost::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = windows_.find(label);
    // An unknown label drops the event, whereas page_ready and attach_stream create the window
    // they name.
    if (it == windows_.end()) return;
    push(it->second, message_of(event, payload));
  }
  changed_.notify_all();
}

void DevhostHost::page_ready(const std::string& label) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    windows_[label].ready = true;
  }
  changed_.notify_all();
}

uint64_t DevhostHost::attach_stream(const std::string& label) {
  uint64_t gen;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto& w = windows_[label];
    // If generation 1 is attached, this returns 2, and the notify below wakes a next_message still
    // waiting with 1.
    gen = ++w.generation;
  }
  changed_.notify_all();
  return gen;
}

void DevhostHost::detach_stream(const std::string& label, uint64_t generation) {
  std::lock_guard<std::mutex> g(mutex_);
  auto& w = windows_[label];
  // A replaced stream may detach late: its 1 against the current 2 leaves the newer page ready.
  if (w.generation == generation) w.ready = false;
}

std::optional<std::string> DevhostHost::next_message(const std::string& label, uint64_t generation,
                                                     std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> g(mutex_);
  auto& w = windows_[label];
  bool woke = changed_.wait_for(g, wait, [&] { return w.generation != generation || (w.ready && !w.queue.empty()); });
  // Tested before the queue is touched, so a replaced stream takes no message meant for its
  // successor.
  if (w.generation != generation) return std::string();
  if (!woke) return std::nullopt;
  std::string m = std::move(w.queue.front());
  w.queue.pop_front();
  return m;
}

void DevhostHost::window_op(const std::string& label, const std::string& op, const Json&, Responder reply) {
  if (op == "title") return reply(ok_answer(Json(kProductName)));
  if (op == "get_all_windows" || op == "get_all_webviews") {
    Json labels = Json::array();
    std::lock_guard<std::mutex> g(mutex_);
    for (const auto& [l, w] : windows_) labels.push_back(l);
    return reply(ok_answer(labels));
  }
  if (op == "create_webview_window") return reply(error_answer("the dev host cannot create windows"));
  if (op.rfind("is_", 0) == 0) return reply(ok_answer(Json(op == "is_visible" || op == "is_focused")));
  reply(ok_answer(Json()));  // moving, resizing and the like mean nothing in a browser tab
}

void DevhostHost::dialog(const std::string&, const std::string& kind, const Json&, Responder reply) {
  // No one can answer a native dialog in a headless test: every dialog is dismissed.
  reply(ok_answer(kind == "confirm" ? Json(false) : Json()));
}

void DevhostHost::exit_process(int code) {
  // Detached, so the caller returns at once and can answer during the delay; _Exit runs no
  // destructors, hence the explicit flush.
  std::thread([code] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the answer go out first
    std::fflush(stdout);
    std::_Exit(code);
  }).detach();
}

void DevhostHost::relaunch() { std::fprintf(stderr, "korvanel-devhost: relaunch is not supported\n"); }

}  // namespace kv
