/*
 * Turns one command call into a PDF on disk: arguments become estimate data and a path, logo and
 * shared engine feed the compile, and the finished bytes are written last.
 */
#include "estimate/estimate_command.h"

#include "core/file_checks.h"
#include "estimate/company_logo.h"
#include "estimate/estimate_engine.h"
#include "estimate/estimate_inputs.h"
#include "estimate/file_bytes.h"

namespace kv {

AppResult<Unit> generate_typst_estimate(const AppHandle& app, const EstimateData& data, const std::string& save_path) {
  // Checked ahead of the logo, engine and compile so an unusable path costs no typesetting; the
  // write can still fail later.
  if (auto why = output_file_problem(save_path)) return unexpected(AppError::internal("Failed to write PDF: " + *why));
  auto logo = load_company_logo(app, data.company);
  if (!logo) return unexpected(logo.error());
  auto engine = shared_estimate_engine(app);
  if (!engine) return unexpected(engine.error());
  std::optional<std::string> logo_file;
  // The inputs name a logo only when its bytes are also passed to the compile.
  if (*logo) logo_file = (*logo)->file_name;
  auto pdf = compile_estimate_pdf(**engine, build_typst_inputs(data, logo_file), *logo);
  if (!pdf) return unexpected(pdf.error());
  if (auto err = replace_file(save_path, std::string_view(reinterpret_cast<const char*>(pdf->data()), pdf->size())))
    return unexpected(AppError::internal("Failed to write PDF: " + *err));
  return Unit{};
}

CommandResult cmd_generate_typst_estimate(ArgReader& args, CommandEnv& env) {
  auto data = args.get<EstimateData>("data");
  auto save_path = args.text("savePath");
  // One check covers both reads, so a bad argument stops the command before any work.
  if (args.failed()) return Json();
  auto done = generate_typst_estimate(*env.app, data, save_path);
  if (!done) return app_error(done.error());
  return Json();
}

}  // namespace kv
