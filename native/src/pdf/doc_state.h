// The document registry's command: open_file.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

// open_file {"id", "path"}: opens the PDF at its canonical path under the id (replacing an earlier
// document of that id), starts its file watcher and answers the page count.
CommandResult cmd_open_file(ArgReader& args, CommandEnv& env);

// The body of open_file once the arguments are read.
AppResult<int32_t> open_file(AppState& state, const std::shared_ptr<AppHandle>& app, const std::string& id, const std::string& path);

}  // namespace kv
