// The command dispatcher: matches a command name, reads its arguments, runs its body now or as a
// task, and answers exactly once with a JSON result or a JSON string holding the error text.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.h"
#include "commands/args.h"
#include "commands/runtime.h"
#include "core/app_state.h"
#include "core/error.h"

namespace kv {

// A finished answer: `json` is the result's JSON text, or a JSON string with the error text.
struct Answer {
  bool ok = false;
  std::string json;
};
using Responder = std::function<void(Answer)>;

// What a command body receives besides its arguments.
struct CommandEnv {
  AppState& state;
  std::shared_ptr<AppHandle> app;  // never null
  Runtime& runtime;
};

// A body's outcome: its JSON value, or the error text the front end receives.
using CommandResult = Expected<Json, std::string>;
// A body reads all its arguments first and returns at once (any value) when args.failed(): the
// dispatcher then answers with the argument error and the body must not have acted.
using CommandBody = std::function<CommandResult(ArgReader& args, CommandEnv& env)>;

enum class CommandMode { Now, Task, TaskBlocking };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandBody body;
};

// Turns an AppResult into a body's outcome.
template <class T>
CommandResult to_command_result(AppResult<T> r) {
  if (!r) return unexpected(r.error().message());
  return Json(std::move(*r));
}
inline CommandResult app_error(const AppError& e) { return unexpected(e.message()); }

class Dispatcher {
 public:
  Dispatcher(AppState& state, std::shared_ptr<AppHandle> app, Runtime& runtime, std::vector<CommandSpec> table);

  // Handles one invocation; `args_json` is the arguments object's JSON text. The responder is
  // called exactly once, on this thread for *now* commands and argument errors of unknown
  // commands, on a worker for tasks. *Now* commands run one after another, as they do on the
  // window's thread, also when several threads dispatch (the dev host's connections).
  void dispatch(std::string_view name, const std::string& args_json, Responder respond);

  const CommandSpec* find(std::string_view name) const;

 private:
  void run(const CommandSpec& spec, const std::string& args_json, const Responder& respond);

  CommandEnv env_;
  std::vector<CommandSpec> table_;
  std::mutex now_mutex_;
};

// Every command of the application with its body.
std::vector<CommandSpec> command_table();

}  // namespace kv
