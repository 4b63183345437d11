// The command that typesets an estimate into a PDF file.
#pragma once

#include <string>

#include "commands/dispatcher.h"
#include "estimate/estimate_data.h"

namespace kv {

// Loads the company logo, compiles the estimate and writes the PDF to `save_path` (used as given:
// no extension added, no folder made); nothing is written unless the compile succeeded. Runs the
// compile on the calling thread (the command runs on the blocking pool). Never throws.
AppResult<Unit> generate_typst_estimate(const AppHandle& app, const EstimateData& data, const std::string& save_path);

// generate_typst_estimate {"data": EstimateData, "savePath": text} -> null
CommandResult cmd_generate_typst_estimate(ArgReader& args, CommandEnv& env);

}  // namespace kv
