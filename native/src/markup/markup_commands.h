// The eight markup store commands. Each reads all its arguments first, then takes the store's
// read or write lock through AppState; a poisoned lock answers "Failed to acquire state lock".
// The answers are owned values; the bodies throw only std::bad_alloc.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

CommandResult cmd_markup_add(ArgReader& args, CommandEnv& env);
CommandResult cmd_markup_update(ArgReader& args, CommandEnv& env);
CommandResult cmd_markup_delete(ArgReader& args, CommandEnv& env);
CommandResult cmd_markup_clear(ArgReader& args, CommandEnv& env);
CommandResult cmd_markup_bulk_load(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_visible_markups(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_markup_candidates(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_all_markups(ArgReader& args, CommandEnv& env);

}  // namespace kv
