// The directory bundle: a folder with "project.json" and a folder "pdfs" of copied PDFs.
// Errors are message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <filesystem>
#include <string>

#include "settings/file_io.h"

namespace kv {

// Copies the PDFs into "pdfs/", points their entries at the copies and replaces "project.json"
// through "project.json.tmp" and "project.json.bak". A PDF whose file has gone keeps the copy the
// bundle holds or `opened_from` (the project file the project came from, archive or folder; may
// be empty) holds; one neither holds fails the save, named. A failed save writes nothing.
DoneResult save_directory_bundle(const std::filesystem::path& folder, const std::string& project_json,
                                 const std::filesystem::path& opened_from = {});

// The compact project JSON with each PDF whose copy exists pointing at it.
TextResult load_directory_bundle(const std::filesystem::path& folder);

}  // namespace kv
