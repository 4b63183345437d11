// The document registry's command: open_file.
#pragma once

#include "commands/dispatcher.h"

namespace kv {

// open_file {"id", "path"}: opens the PDF at its canonical path under the id (replacing an earlier
// document of that id and its watch), watches the file and answers the page count.
CommandResult cmd_open_file(ArgReader& args, CommandEnv& env);

// The body of open_file once the arguments are read.
AppResult<int32_t> open_file(AppState& state, const std::shared_ptr<AppHandle>& app, const std::string& id, const std::string& path);

// Opens `path` again in place of document `id` (a save on disk) and drops the document's cached
// images, PNG and RGBA. True when it replaced the document; false when `id` is closed or now
// names another file. A file that does not open leaves the document as it was (the error).
AppResult<bool> reopen_file(AppState& state, const std::string& id, const std::string& path);

}  // namespace kv
