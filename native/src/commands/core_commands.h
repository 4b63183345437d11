// Bodies of the small commands that belong to the command layer itself.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

CommandResult cmd_diagnostic_log(ArgReader& args, CommandEnv& env);
CommandResult cmd_take_pending_open_path(ArgReader& args, CommandEnv& env);
// The answer of a command whose body is not part of this build yet.
CommandResult cmd_not_built_yet(std::string_view name);

}  // namespace kv
