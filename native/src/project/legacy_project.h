// The legacy project file: the project JSON with every PDF embedded as base64 text under the
// top-level "embeddedPdfs". Errors are message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <string>

#include "settings/file_io.h"

namespace kv {

// Embeds the PDFs named by the entries' "url" that are not embedded yet and replaces the file.
DoneResult save_project_file(const std::string& path, const std::string& project_json);

// Extracts the embedded PDFs to private temporary files, empties "embeddedPdfs" and points each
// extracted entry's "url" at its file; the compact JSON.
TextResult load_project_file(const std::string& path);

}  // namespace kv
