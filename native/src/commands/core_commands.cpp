/*
 * Reads two text arguments and answers with an empty value, or hands out the pending path and
 * clears it under the same lock.
 */
#include "commands/core_commands.h"

namespace kv {

CommandResult cmd_diagnostic_log(ArgReader& args, CommandEnv&) {
  args.text("level");
  args.text("message");
  return Json();
}

CommandResult cmd_take_pending_open_path(ArgReader&, CommandEnv& env) {
  auto pending = env.state.pending_open_path.lock();
  // A poisoned lock is answered like no path, not as an error.
  if (pending.poisoned() || !pending->has_value()) return Json();
  Json path = **pending;
  pending->reset();
  return path;
}

}  // namespace kv
