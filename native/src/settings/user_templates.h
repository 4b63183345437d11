// The user's measurement templates: "templates.json" in the application data directory, stored
// and returned byte for byte. Errors are plain message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <string>

#include "commands/app_handle.h"
#include "core/expected.h"

namespace kv {

// The file's text, or "[]" when there is no file. Logs "[Templates] Loaded N bytes from ...".
Expected<std::string, std::string> load_user_templates(const AppHandle& app);
// Replaces the file's text; the folder is not created here. Logs "[Templates] Saved N bytes to ...".
Expected<Unit, std::string> save_user_templates(const AppHandle& app, const std::string& templates_json);

}  // namespace kv
