// What the plug-ins need of the window layer. The desktop shell and the dev host each implement
// it; tests use a recording stand-in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"

namespace kv {

class ShellHost : public AppHandle {
 public:
  // Sends an event to the one window `label` (queued until that page is ready). Never throws.
  virtual void emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;
  // The page in window `label` has registered its listeners: queued events go out now.
  virtual void page_ready(const std::string& label) = 0;
  // A window or web-view operation ("plugin:window|..." without the prefix, e.g. "set_title")
  // for the calling window; answers exactly once, on any thread.
  virtual void window_op(const std::string& label, const std::string& op, const Json& args, Responder reply) = 0;
  // "open", "save", "message" or "confirm"; answers exactly once when the user has chosen.
  virtual void dialog(const std::string& label, const std::string& kind, const Json& args, Responder reply) = 0;
  virtual void exit_process(int code) = 0;
  virtual void relaunch() = 0;
  // Deep links given on the command line (the only source on Linux).
  virtual std::vector<std::string> deep_links() const { return {}; }
};

// Answers built from plain values.
inline Answer ok_answer(const Json& value) { return Answer{true, dump_json(value)}; }
inline Answer error_answer(const std::string& text) { return Answer{false, dump_json(Json(text))}; }

}  // namespace kv
