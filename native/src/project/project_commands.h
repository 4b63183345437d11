// The four project commands and the routing between the archive, the directory bundle and the
// legacy file. Errors are plain message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <string>

#include "commands/dispatcher.h"
#include "settings/file_io.h"

namespace kv {

// An existing folder gets a directory bundle; any other path an archive. Either takes the PDFs
// whose files have gone from `previous_path` (the project file the project was opened from or
// last saved to; may be empty) or from the file it replaces.
DoneResult save_project_bundle(const std::string& path, const std::string& project_json, const std::string& previous_path = {});
// A path that is not a regular file is read as a directory bundle; a file as an archive when it
// starts like a zip, otherwise as a legacy file.
TextResult load_project_bundle(const std::string& path);

CommandResult cmd_save_project_bundle(ArgReader& args, CommandEnv& env);
CommandResult cmd_load_project_bundle(ArgReader& args, CommandEnv& env);
CommandResult cmd_save_project_file(ArgReader& args, CommandEnv& env);
CommandResult cmd_load_project_file(ArgReader& args, CommandEnv& env);

}  // namespace kv
