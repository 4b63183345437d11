// Bodies of the small commands that belong to the command layer itself.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

CommandResult cmd_diagnostic_log(ArgReader& args, CommandEnv& env);
CommandResult cmd_take_pending_open_path(ArgReader& args, CommandEnv& env);

}  // namespace kv
