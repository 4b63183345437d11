// Checks on the paths a command reads from or writes to, made before any byte moves: a FIFO would
// block a read for ever, a device would never end, and a save must not replace a special file
// with a regular one or write through a link. Nothing here throws.
#pragma once

#include <optional>
#include <string>

namespace kv {

// Why `path` cannot be read as a regular file (links followed; a file the kernel makes up, as in
// /proc, counts as none), or nothing when it can. A missing
// file is no problem here: the caller's own "not found" answer stands.
std::optional<std::string> input_file_problem(const std::string& path);

// Why a save cannot create or replace a regular file at `path`, or nothing when it can: the path
// is not absolute or ends with a slash, or something other than a regular file (a symbolic link
// included) is there.
std::optional<std::string> output_file_problem(const std::string& path);

}  // namespace kv
