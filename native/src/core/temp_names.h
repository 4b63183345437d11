// Names of our temporary files and folders. Each carries "kvtmp-<process id>-", so a later run
// can tell what a killed process left behind from what a live one is still writing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kv {

// `start` + "kvtmp-<this process's id>-"; callers append a random part (or mkstemp's "XXXXXX").
std::string temp_prefix(const std::string& start);

// Removes the entries of `dir` (files, or folders with their contents) whose name begins with
// `start` and holds "kvtmp-<id>-" after it (the last such marker counts), when they belong to this user and process <id> no longer runs, or, with `own_too`,
// is this process (for a caller holding the target's PathLock, whose own earlier temporaries
// no save is writing any more). Never throws; what cannot be removed stays.
void remove_stale_temps(const std::filesystem::path& dir, const std::string& start, bool own_too = false);

// The file name of `target` when `extra` more bytes after it still make a name its folder takes;
// otherwise the name cut short at a character boundary and closed with "~" and a hash of the
// whole name, so that the longer sibling can be made and two long names never share one.
std::string fitted_file_name(const std::filesystem::path& target, std::size_t extra);

// For a writer holding the target's PathLock: removes the target's earlier temporaries (from a
// killed process, or a failed save of this one) and gives the prefix of a new one beside it,
// "<target>.kvtmp-<pid>-", to which the caller adds at most 8 bytes. For a target whose name is
// too long to take that, the prefix starts with the fitted name instead (fitted_file_name).
std::string sibling_temp_prefix(const std::filesystem::path& target);

}  // namespace kv
