/*
 * Finds, for a save, another copy of each PDF listed in `project.uncopied`. Folders come first:
 * what a bundle holds moves to `project.copies`, so the archives are searched just for the rest.
 * The resulting plan points into the vector of opened archives, which must therefore outlive the
 * plan and stay unchanged while it is used.
 */
#include "project/kept_pdfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "core/file_read.h"
#include "project/project_log.h"
#include "project/project_paths.h"
#include "settings/file_io.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string pdf_label(Json& value, const UncopiedPdf& pdf) {
  for (Json* entry : project_pdf_entries(value)) {
    const std::string* id = text_member(*entry, "id");
    const std::string* name = text_member(*entry, "name");
    if (id && *id == pdf.id) return "\"" + (name ? *name : pdf.id) + "\" (" + pdf.source + ")";
  }
  return pdf.id;
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void take_copies_from_bundles(NormalizedProject& project, const std::vector<fs::path>& paths) {
  for (const fs::path& folder : paths) {
    if (!is_folder(folder)) continue;
    // The predicate does the move itself: it records the copy, then returns true to drop the PDF
    // from `uncopied`. Later folders no longer see it, so the first path that holds a copy wins.
    std::erase_if(project.uncopied, [&](const UncopiedPdf& pdf) {
      const fs::path copy = existing_bundle_copy(folder / "pdfs", pdf.id);
      if (copy.empty() || !file_starts_like_pdf(copy)) return false;
      project.copies.emplace_back(pdf.id, copy.string());
      return true;
    });
  }
}

// pread leaves the descriptor's offset alone, so a reader can still start at the beginning. The
// second signature is that of an archive without entries.
bool fd_starts_like_zip(int fd) {
  char head[4] = {};
  if (::pread(fd, head, 4, 0) != 4) return false;
  std::string_view h(head, 4);
  return h == std::string_view("PK\x03\x04", 4) || h == std::string_view("PK\x05\x06", 4);
}

std::vector<KeepSource> keep_sources(const std::vector<fs::path>& paths) {
  std::vector<KeepSource> out;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const fs::path& path : paths) {
    if (path.empty()) continue;
    // A FIFO put in the file's place is refused, not waited on.
    auto fd = open_regular_file(path, O_RDONLY);
    struct stat st {};
    if (!fd || ::fstat(fd->get(), &st) != 0 || !fd_starts_like_zip(fd->get())) continue;
    // Device and inode identify the opened file itself, so one archive reached by two names or
    // through a link is read once.
    if (!seen.emplace(st.st_dev, st.st_ino).second) continue;
    auto zip = ZipReader::open(std::move(*fd));
    if (!zip) {
      project_log("Not keeping PDFs of " + path.string() + ": " + zip.error());
      continue;
    }
    out.push_back({path, std::move(*zip)});
  }
  return out;
}

Expected<std::map<std::string, KeptPdf>, std::string> plan_kept_pdfs(NormalizedProject& project,
                                                                   const std::vector<KeepSource>& sources) {
  std::map<std::string, KeptPdf> kept;
  std::string missing;
  for (const UncopiedPdf& pdf : project.uncopied) {
    auto holder = sources.begin();
    std::optional<std::pair<uint64_t, std::string>> entry;
    // Stops with `holder` at the first archive that has the PDF; `entry` stays empty when none
    // does.
    for (; holder != sources.end() && !(entry = holder->zip.locate_pdf(pdf.id)); ++holder) {}
    if (entry) kept.emplace(pdf.id, KeptPdf{&*holder, entry->first, entry->second});
    else if (!pdf.source.empty()) missing += (missing.empty() ? "" : ", ") + pdf_label(project.value, pdf);
  }
  // Checked after the loop so that one message names all the lost PDFs.
  if (!missing.empty())
    return unexpected("Cannot save the project: the files of these PDFs are gone and no project file holds a copy: " + missing);
  return kept;
}

}  // namespace kv
