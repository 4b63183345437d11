// What a window manager's close request (Alt+F4, the frame's close button) does to the main
// window. Its page may ask first (save changes?), but a page that never answers must not keep the
// window open: a close request closes at once unless a live page takes it.
#pragma once

#include <cstdint>

namespace kv {

enum class CloseStep {
  CloseNow,  // destroy the window
  AskPage,   // deliver the close event to the page and keep the window for now
  Keep,      // the page took the request: it closes the window itself when its flow says so
};

class CloseRequests {
 public:
  // A close request from the window manager. `page_ready`: the page has registered its listeners
  // and its web process is alive. A request while the previous one is still unanswered closes at once.
  CloseStep on_request(bool page_ready) {
    if (!page_ready || asking_) return CloseStep::CloseNow;
    asking_ = true;
    ++serial_;
    return CloseStep::AskPage;
  }

  // The page's answer to the delivery `serial`: `taken` when a listener ran without failing; false
  // also for a failed delivery. Answers to an earlier delivery or after a new page are ignored.
  CloseStep on_answer(std::uint64_t serial, bool taken) {
    if (!asking_ || serial != serial_) return CloseStep::Keep;
    asking_ = false;
    return taken ? CloseStep::Keep : CloseStep::CloseNow;
  }

  // A new page (or a crashed one) will not answer what the old one was asked.
  void forget() {
    asking_ = false;
    ++serial_;
  }

  std::uint64_t serial() const { return serial_; }

 private:
  bool asking_ = false;
  std::uint64_t serial_ = 0;
};

}  // namespace kv
