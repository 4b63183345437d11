// Where a save takes the PDFs whose files have gone (moved by the user, temporary copies swept):
// the project file the project came from or the one the save replaces, archive or folder.
// Nothing here throws but bad_alloc; results are returned by value and owned by the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/expected.h"
#include "project/project_json.h"
#include "project/zip_reader.h"

namespace kv {

// An archive a save may take PDFs from, read from an open descriptor.
struct KeepSource {
  std::filesystem::path path;
  ZipReader zip;
};

// Where the new file's copy of such a PDF comes from: an entry of one of the keep sources.
struct KeptPdf {
  const KeepSource* source;
  uint64_t index;
  std::string entry;
};

bool fd_starts_like_zip(int fd);

// A PDF without a file whose copy lies in one of the directory bundles at `paths` ("pdfs/" beside
// its "project.json") is moved from `project.uncopied` to `project.copies`, to be copied from
// there. Paths that are no folder are passed over.
void take_copies_from_bundles(NormalizedProject& project, const std::vector<std::filesystem::path>& paths);

// The archives at `paths` that read, each file once (a save over the file the project came from
// names it twice). Other files (none there, a folder, a legacy project file) are passed over.
std::vector<KeepSource> keep_sources(const std::vector<std::filesystem::path>& paths);

// The copy each PDF without a file keeps: the first source archive's that holds it. A PDF whose
// file has gone and that no source holds fails the save, named: the new file would lack it, and
// the user would learn only when opening it. One that never had a file here is left out.
Expected<std::map<std::string, KeptPdf>, std::string> plan_kept_pdfs(NormalizedProject& project,
                                                                   const std::vector<KeepSource>& sources);

}  // namespace kv
