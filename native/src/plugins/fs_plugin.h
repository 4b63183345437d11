// The file-system plug-in: whole-file reads and writes, folders, removal and renaming, every path
// checked against the scope first. Each function answers the operation's JSON value or the error
// text the front end receives; none throws.
#pragma once

#include <string>

#include "acl/fs_scope.h"
#include "commands/dispatcher.h"

namespace kv {

// `op` is the operation name after "plugin:fs|"; `args` its arguments object.
CommandResult run_fs_operation(const FsScope& scope, const std::string& op, const Json& args);

}  // namespace kv
