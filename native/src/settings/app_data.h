// The application data directory as the settings, templates and logo use it.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <filesystem>
#include <string>

#include "commands/app_handle.h"
#include "core/error.h"

namespace kv {

// The folder the shell names, or the shell's failure text when it names none.
Expected<std::filesystem::path, std::string> app_data_dir_of(const AppHandle& app);

// The folder, created with its parents when missing. Errors: Internal "Failed to get app data
// dir: ..." or "Failed to create app data dir: ...".
AppResult<std::filesystem::path> ensure_app_data_dir(const AppHandle& app);

}  // namespace kv
