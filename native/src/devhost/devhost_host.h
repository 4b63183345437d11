// The dev host's windows: one event queue per window label, drained by that window's
// server-sent event stream once its page has said it is ready.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "commands/app_handle.h"
#include "plugins/shell_host.h"

namespace kv {

class DevhostHost : public ShellHost {
 public:
  explicit DevhostHost(std::filesystem::path app_data);

  std::filesystem::path app_data_dir() const override { return app_data_; }
  // The Typst binary, fonts and templates beside the executable, as for the desktop shell.
  std::optional<std::filesystem::path> resource_dir() const override { return executable_resource_dir(); }
  bool has_window(const std::string& label) const override;
  void emit(const std::string& event, const Json& payload) override;
  void emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void page_ready(const std::string& label) override;
  void window_op(const std::string& label, const std::string& op, const Json& args, Responder reply) override;
  void dialog(const std::string& label, const std::string& kind, const Json& args, Responder reply) override;
  void exit_process(int code) override;
  void relaunch() override;

  // A stream for `label` attaches (replacing an earlier one) and gets its generation number.
  uint64_t attach_stream(const std::string& label);
  // The stream's page is gone: events queue again until the next page says it is ready.
  void detach_stream(const std::string& label, uint64_t generation);
  // The next message for that stream ("{"event":..,"payload":..}"), waiting at most `wait`;
  // nothing on time-out; an empty text once the stream has been replaced.
  std::optional<std::string> next_message(const std::string& label, uint64_t generation,
                                          std::chrono::milliseconds wait);

 private:
  struct Window {
    bool ready = false;
    uint64_t generation = 0;
    std::deque<std::string> queue;
  };
  void push(Window& w, const std::string& message);

  std::filesystem::path app_data_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Window> windows_;
};

}  // namespace kv
