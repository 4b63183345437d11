/*
 * Chooses the container for a project by looking at the path on disk, and wraps the results as
 * command answers. A save goes to a directory bundle when the path is an existing folder and to an
 * archive otherwise. A load goes to the bundle, archive or legacy loader by file type and first
 * bytes. The commands only read arguments and pass them on, so the routing is the same for other
 * callers of the bundle functions.
 */
#include "project/project_commands.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/file_checks.h"
#include "project/directory_bundle.h"
#include "project/legacy_project.h"
#include "project/project_archive.h"
#include "project/project_log.h"
#include "project/project_paths.h"

namespace kv {

namespace {

CommandResult text_answer(TextResult r) {
  if (!r) return unexpected(r.error());
  return Json(std::move(*r));
}

// Success carries no value here, so it is answered with a null JSON value.
CommandResult null_answer(DoneResult r) {
  if (!r) return unexpected(r.error());
  return Json();
}

}  // namespace

DoneResult save_project_bundle(const std::string& path, const std::string& project_json, const std::string& previous_path) {
  auto resolved = validate_path_security(path);
  if (!resolved) return unexpected(resolved.error());
  std::filesystem::path previous;
  // An empty text means there is no earlier file. It must skip the check, which would refuse it as
  // not absolute.
  if (!previous_path.empty()) {
    auto checked = validate_path_security(previous_path);
    if (!checked) return unexpected(checked.error());
    previous = *checked;
  }
  struct stat st {};
  if (::stat(resolved->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return save_directory_bundle(*resolved, project_json, previous);
  // The path as given: resolving it has followed a link at its end.
  if (auto why = output_file_problem(path)) return unexpected("Cannot save the project there: " + *why);
  return save_project_archive(*resolved, project_json, rename_file, previous);
}

TextResult load_project_bundle(const std::string& path) {
  auto resolved = validate_path_security(path);
  if (!resolved) return unexpected(resolved.error());
  struct stat st {};
  bool found = ::stat(resolved->c_str(), &st) == 0;
  // Nothing at the path is a missing project file, not a folder without its project.json.
  if (!found && errno == ENOENT) return unexpected("Project file not found: " + path);
  // Besides folders, a stat failure other than ENOENT lands here, so the bundle loader words the
  // error.
  if (!found || !S_ISREG(st.st_mode)) return load_directory_bundle(*resolved);
  // A file that starts like a zip is an archive, and its own error is the answer; only other
  // files are tried as legacy JSON.
  if (starts_like_zip(*resolved)) return load_project_archive(*resolved);
  project_log("Not a .kvn archive or archive load failed (Failed to read project archive: Not a zip archive); trying legacy JSON.");
  return load_project_file(path);
}

CommandResult cmd_save_project_bundle(ArgReader& args, CommandEnv&) {
  auto path = args.text("path");
  auto data = args.text("data");
  auto previous = args.get_optional<std::string>("previousPath");
  // Asked once after all reads, so a failure in any of them stops the command before anything is
  // saved.
  if (args.failed()) return Json();
  return null_answer(save_project_bundle(path, data, previous.value_or("")));
}

CommandResult cmd_load_project_bundle(ArgReader& args, CommandEnv&) {
  auto path = args.text("path");
  if (args.failed()) return Json();
  return text_answer(load_project_bundle(path));
}

CommandResult cmd_save_project_file(ArgReader& args, CommandEnv&) {
  auto path = args.text("path");
  auto data = args.text("data");
  if (args.failed()) return Json();
  return null_answer(save_project_file(path, data));
}

CommandResult cmd_load_project_file(ArgReader& args, CommandEnv&) {
  auto path = args.text("path");
  if (args.failed()) return Json();
  return text_answer(load_project_file(path));
}

}  // namespace kv
