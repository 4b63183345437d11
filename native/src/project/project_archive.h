// The ".kvn" project archive: "project.json" and a stored copy of every PDF under "pdfs/".
// Errors are message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "settings/file_io.h"

namespace kv {

// Renames a file; a seam so that tests can make the final rename fail.
using FileRenamer = std::function<DoneResult(const std::filesystem::path& from, const std::filesystem::path& to)>;
DoneResult rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the archive to "<target>.tmp", moves an existing target to "<target>.bak" and the new
// archive into place; when that last move fails the backup is restored. A PDF whose file has gone
// is taken from `opened_from` (the archive the project was opened from or last saved to, when
// given) or from the target; one neither holds fails the save with a message naming it.
DoneResult save_project_archive(const std::filesystem::path& target, const std::string& project_json,
                                const FileRenamer& rename = rename_file, const std::filesystem::path& opened_from = {});

// The compact project JSON with each archived PDF extracted to a private temporary file and its
// entry's "url" and "path" pointing there.
TextResult load_project_archive(const std::filesystem::path& archive);

// Whether the file starts with a zip signature (a local header or an empty archive's end record).
bool starts_like_zip(const std::filesystem::path& path);

}  // namespace kv
