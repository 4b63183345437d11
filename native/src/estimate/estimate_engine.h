// Compiling the estimate template to PDF with the bundled Typst CLI.
//
// Each compile gets a private folder holding "estimate.typ", "inputs.json" and the logo when there
// is one; the CLI runs with its root at that folder and only the bundled fonts, and the folder is
// removed afterwards whatever happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "core/error.h"
#include "estimate/company_logo.h"
#include "json/json.h"

namespace kv {

// What a compile needs, prepared once: the paths of the bundled engine and the template's text.
struct EstimateEngine {
  std::filesystem::path typst;            // the CLI binary
  std::string template_text;              // estimate.typ
  std::filesystem::path font_dir;         // the bundled fonts, and nothing else
  std::filesystem::path fontconfig_file;  // an empty configuration, keeping system fonts out
  std::filesystem::path work_root;        // where the private compile folders are made
  std::chrono::milliseconds time_limit{120'000};
};

// Checks the resources under `resource_dir` ("typst", "estimate/estimate.typ", "estimate/fonts",
// "estimate/fonts.conf") and reads the template. Errors are AppError::Internal with "Typst compile
// failed: " and the reason. Never throws.
AppResult<EstimateEngine> prepare_estimate_engine(const std::filesystem::path& resource_dir);

// The process-wide engine, prepared on first use from the application's resource folder (a failed
// preparation is tried again next time). Shared; never null on success. Never throws.
AppResult<std::shared_ptr<const EstimateEngine>> shared_estimate_engine(const AppHandle& app);

// Compiles the template with `inputs` (the dictionary of build_typst_inputs) and the logo; returns
// the PDF's bytes. Errors: AppError::Internal "Typst compile failed: " with the joined error
// diagnostics (or the engine's failure), "PDF generation failed: " when no PDF came out.
// Safe to call from several threads at once. Never throws.
AppResult<std::vector<uint8_t>> compile_estimate_pdf(const EstimateEngine& engine, const Json& inputs,
                                                     const std::optional<LogoAsset>& logo);

}  // namespace kv
