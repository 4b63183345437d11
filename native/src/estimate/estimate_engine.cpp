/*
 * Turns a template, a JSON dictionary and an optional logo into PDF bytes by running the Typst CLI
 * as a child process. Preparation checks the bundled resources once and keeps their paths and the
 * template text; each compile then writes its inputs into a folder of its own, runs the child
 * there and reads the PDF back before that folder is removed. Compiles take the engine as const
 * and share no other state here, so the mutex guards just the cached pointer.
 */
#include "estimate/estimate_engine.h"

#include <unistd.h>

#include <mutex>
#include <system_error>

#include "estimate/child_process.h"
#include "estimate/file_bytes.h"
#include "estimate/private_folder.h"
#include "estimate/typst_diagnostics.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

AppError compile_failed(const std::string& why) { return AppError::internal("Typst compile failed: " + why); }

// Picks the most telling reason first: the time limit, then Typst's own errors, then a signal,
// then whatever text the child left. A report holding warnings alone yields an empty join and
// falls through to the later cases.
AppError from_run(const ChildRun& run, const EstimateEngine& engine) {
  // The limit is in milliseconds and the division drops any fraction: the default 120'000 reads as
  // "120 s".
  if (run.timed_out)
    return compile_failed("the compile ran longer than " + std::to_string(engine.time_limit.count() / 1000) +
                          " s and was stopped");
  std::string errors = join_typst_errors(parse_typst_diagnostics(run.stderr_text));
  if (!errors.empty()) return compile_failed(errors);
  if (run.signal != 0) return compile_failed("the engine ended by signal " + std::to_string(run.signal));
  auto last = run.stderr_text.find_last_not_of(" \r\n");
  // No position found means the text was empty or held nothing but spaces and line ends.
  if (last == std::string::npos) return compile_failed("no diagnostics returned");
  return compile_failed(run.stderr_text.substr(0, last + 1));
}

}  // namespace

AppResult<EstimateEngine> prepare_estimate_engine(const fs::path& resource_dir) {
  EstimateEngine engine;
  engine.typst = resource_dir / "typst";
  engine.font_dir = resource_dir / "estimate" / "fonts";
  engine.fontconfig_file = resource_dir / "estimate" / "fonts.conf";
  std::error_code ec;
  // The error_code overload reports failure as a value; the plain one would throw, which the
  // header rules out.
  engine.work_root = fs::temp_directory_path(ec);
  if (ec) return unexpected(compile_failed("no temporary folder: " + ec.message()));
  if (::access(engine.typst.c_str(), X_OK) != 0)
    return unexpected(compile_failed("the Typst engine is missing at " + engine.typst.string()));
  // With an error_code a missing path simply answers false. The code itself is not read, as either
  // cause gives the same message.
  if (!fs::is_directory(engine.font_dir, ec) || !fs::is_regular_file(engine.fontconfig_file, ec))
    return unexpected(compile_failed("the estimate fonts are missing under " + resource_dir.string()));
  // Held in memory from here on, so a compile writes its copy without reading the resource again.
  auto text = read_whole_file(resource_dir / "estimate" / "estimate.typ");
  if (!text) return unexpected(compile_failed("cannot read the estimate template: " + text.error()));
  engine.template_text.assign(text->begin(), text->end());
  return engine;
}

AppResult<std::shared_ptr<const EstimateEngine>> shared_estimate_engine(const AppHandle& app) {
  static std::mutex mutex;
  static std::shared_ptr<const EstimateEngine> engine;
  // Held during the preparation too, so callers arriving together on first use wait for one
  // attempt instead of each starting their own.
  std::lock_guard<std::mutex> g(mutex);
  if (engine) return engine;
  auto dir = app.resource_dir();
  if (!dir) return unexpected(compile_failed("the application's resource folder was not found"));
  auto prepared = prepare_estimate_engine(*dir);
  if (!prepared) return unexpected(prepared.error());
  // Set on success alone; after a failure the pointer stays null, and that is what makes the next
  // call prepare again.
  engine = std::make_shared<const EstimateEngine>(std::move(*prepared));
  return engine;
}

AppResult<std::vector<uint8_t>> compile_estimate_pdf(const EstimateEngine& engine, const Json& inputs,
                                                     const std::optional<LogoAsset>& logo) {
  // Must stay in scope to the end of the function: `dir` refers into it, and its destructor
  // deletes the PDF along with the inputs.
  auto folder = PrivateFolder::create(engine.work_root, "korvanel-estimate-");
  if (!folder) return unexpected(compile_failed("cannot create a private folder: " + folder.error()));
  const fs::path& dir = folder->path();
  // The first failure is kept and the writes after it are skipped.
  std::optional<std::string> err = write_new_file(dir / "estimate.typ", engine.template_text);
  if (!err) err = write_new_file(dir / "inputs.json", dump_json(inputs));
  // The name shares the folder with the two files above, and write_new_file refuses an existing
  // path, so a logo called "inputs.json" ends in an error and does not overwrite the inputs.
  if (!err && logo)
    err = write_new_file(dir / logo->file_name,
                         std::string_view(reinterpret_cast<const char*>(logo->bytes.data()), logo->bytes.size()));
  if (err) return unexpected(compile_failed("cannot prepare the compile folder: " + *err));

  const fs::path output = dir / "estimate.pdf";
  auto run = run_child(engine.typst,
                       {"compile", "--root", dir.string(), "--font-path", engine.font_dir.string(),
                        (dir / "estimate.typ").string(), output.string()},
                       // The document's notion of now is UTC.
                       environment_without({"TYPST_ROOT", "TYPST_FONT_PATHS", "FONTCONFIG_FILE", "TZ"},
                                           {"FONTCONFIG_FILE=" + engine.fontconfig_file.string(), "TZ=UTC"}),
                       dir, engine.time_limit);
  if (!run) return unexpected(compile_failed(run.error()));
  // Standard error is consulted just for a failed run, so a compile that exits with 0 and prints
  // warnings still succeeds.
  if (run->timed_out || run->exit_code != 0) return unexpected(from_run(*run, engine));
  auto pdf = read_whole_file(output);
  // An exit code of 0 is not taken as proof of a PDF: an unreadable or empty output is an error as
  // well.
  if (!pdf || pdf->empty())
    return unexpected(AppError::internal("PDF generation failed: [" + (pdf ? std::string("empty output") : pdf.error()) + "]"));
  return std::move(*pdf);
}

}  // namespace kv
