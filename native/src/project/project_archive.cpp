#include "project/project_archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/file_read.h"
#include "core/path_lock.h"
#include "core/temp_names.h"
#include "project/extracted_pdf.h"
#include "project/kept_pdfs.h"
#include "project/project_json.h"
#include "project/project_log.h"
#include "project/project_paths.h"
#include "project/stored_zip_writer.h"
#include "project/zip_reader.h"
#include "settings/random_uuid.h"

namespace kv {

namespace fs = std::filesystem;

DoneResult rename_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return unexpected(os_message(errno));
  return Unit{};
}

namespace {

constexpr std::size_t kExtractedStemBytes = 64;  // stems are ASCII

bool path_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

DoneResult remove_path(const fs::path& p) {
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) return unexpected(os_message(errno));
  return Unit{};
}

Unexpected<std::string> failed(const std::string& prefix, const std::string& message) { return unexpected(prefix + message); }

// Streams a kept PDF's entry into the new archive under `name`.
DoneResult copy_kept(StoredZipWriter& zip, const std::string& id, const KeptPdf& kept, const std::string& name) {
  if (auto r = zip.begin_entry(name); !r) return failed("Failed to start " + name + " archive entry: ", r.error());
  auto r = kept.source->zip.stream(kept.index, [&zip](const char* data, std::size_t size) { return zip.write(data, size); });
  if (r) r = zip.finish_entry();
  if (!r) return failed("Failed to copy " + kept.entry + " from " + kept.source->path.string() + ": ", r.error());
  project_log("Kept PDF " + id + " from " + kept.source->path.string());
  return Unit{};
}

DoneResult copy_source(StoredZipWriter& zip, const std::string& id, const std::string& source, const std::string& name) {
  if (auto r = zip.begin_entry(name); !r) return failed("Failed to start " + name + " archive entry: ", r.error());
  // The source was checked when the copy list was made; check the file actually opened too (a
  // FIFO put in its place since must not hold the save).
  auto in = open_regular_file(source, O_RDONLY);
  if (!in) return failed("Failed to open PDF " + source + ": ", os_message(in.error()));
  if (!starts_like_pdf(in->get())) return failed("Failed to open PDF " + source + ": ", "not a PDF file");
  if (auto r = zip.write_from(in->get()); !r) return failed("Failed to copy PDF " + source + " into archive: ", r.error());
  if (auto r = zip.finish_entry(); !r) return failed("Failed to copy PDF " + source + " into archive: ", r.error());
  project_log("Added PDF " + id + " to .kvn archive");
  return Unit{};
}

// Writes every entry of the archive into `zip`, in the order of the project's PDFs; each failure
// names its step. A PDF with no file to copy takes its kept copy, when it has one.
DoneResult write_entries(StoredZipWriter& zip, const std::string& pretty, NormalizedProject& project,
                         const std::map<std::string, KeptPdf>& kept) {
  if (auto r = zip.begin_entry("project.json"); !r) return failed("Failed to start project.json archive entry: ", r.error());
  if (auto r = zip.write(pretty.data(), pretty.size()); !r) return failed("Failed to write project.json archive entry: ", r.error());
  if (auto r = zip.finish_entry(); !r) return failed("Failed to write project.json archive entry: ", r.error());
  std::set<std::string> written;
  for (Json* entry : project_pdf_entries(project.value)) {
    const std::string* id = text_member(*entry, "id");
    if (!id || !written.insert(*id).second) continue;
    std::string name = "pdfs/" + pdf_entry_stem(*id) + ".pdf";
    auto copy = std::find_if(project.copies.begin(), project.copies.end(), [&](const auto& c) { return c.first == *id; });
    auto keep = kept.find(*id);
    DoneResult r = Unit{};
    if (copy != project.copies.end()) r = copy_source(zip, *id, copy->second, name);
    else if (keep != kept.end()) r = copy_kept(zip, *id, keep->second, name);
    if (!r) return r;
  }
  if (auto r = zip.finish(); !r) return failed("Failed to finalize project archive: ", r.error());
  return Unit{};
}

}  // namespace

DoneResult save_project_archive(const fs::path& target, const std::string& project_json, const FileRenamer& rename,
                                const fs::path& opened_from) {
  fs::path parent = target.parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::exists(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) return failed("Failed to create project file directory: ", ec.message());
  }
  auto project = normalize_project_json_for_bundle(project_json);
  if (!project) return unexpected(project.error());
  std::string pretty = pretty_project_json(project->value);
  auto backup = sibling_with_suffix(target, ".bak");
  if (!backup) return unexpected(backup.error());

  // Saves to one target take turns; each writes a temporary of its own.
  PathLock target_lock(target.string());
  // PDFs whose files have gone (moved by the user, temporary copies swept) are kept from the file
  // the project came from, or else from the one replaced: saving must not lose them. The target
  // is read under its lock, so no other save of this process replaces it meanwhile.
  std::vector<KeepSource> sources;
  take_copies_from_bundles(*project, {opened_from});
  if (!project->uncopied.empty()) sources = keep_sources({opened_from, target});
  auto kept = plan_kept_pdfs(*project, sources);
  if (!kept) return unexpected(kept.error());
  const fs::path temp = sibling_temp_prefix(target) + random_uuid_v4().substr(0, 8);
  auto fd = create_new_file(temp, 0666);
  if (!fd) return failed("Failed to create temp project archive: ", fd.error());
  StoredZipWriter zip(std::move(*fd));
  if (auto r = write_entries(zip, pretty, *project, *kept); !r) {
    ::unlink(temp.c_str());
    return r;
  }

  struct stat st {};
  bool moved_aside = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return unexpected("Cannot replace directory with project file: " + target.string());
    // A second name for the old file keeps the target in place until the new one replaces it, so
    // a reader never finds it missing. Where links are not possible the old file moves aside.
    if (!link_as_backup(target, *backup)) {
      if (path_exists(*backup))
        if (auto r = remove_path(*backup); !r) return failed("Failed to remove old project backup: ", r.error());
      if (auto r = rename(target, *backup); !r) return failed("Failed to backup existing project file: ", r.error());
      moved_aside = true;
    }
  }
  if (auto r = rename(temp, target); !r) {
    if (moved_aside) (void)rename(*backup, target);
    return failed("Failed to finalize project file: ", r.error());
  }
  project_log("Saved .kvn archive to: " + target.string());
  return Unit{};
}

bool starts_like_zip(const fs::path& path) {
  auto fd = open_regular_file(path, O_RDONLY);
  return fd && fd_starts_like_zip(fd->get());
}

TextResult load_project_archive(const fs::path& path) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return failed("Failed to open project archive: ", os_message(fd.error()));
  auto zip = ZipReader::open(std::move(*fd));
  if (!zip) return failed("Failed to read project archive: ", zip.error());
  auto index = zip->locate("project.json");
  if (!index) return failed("Project archive missing project.json: ", index.error());
  auto text = zip->read_all(*index);
  if (!text) return failed("Failed to read project.json from archive: ", text.error());
  if (!is_valid_utf8(*text)) return failed("Failed to read project.json from archive: ", "stream did not contain valid UTF-8");
  auto value = parse_project_json(*text);
  if (!value) return unexpected(value.error());

  // Entries of one id share one extracted copy: a small archive whose project lists one PDF many
  // times must not fill the disk with copies of it.
  std::map<std::string, std::string> extracted_by_id;
  for (Json* entry : project_pdf_entries(*value)) {
    const std::string* id = text_member(*entry, "id");
    if (!id) continue;
    if (auto done = extracted_by_id.find(*id); done != extracted_by_id.end()) {
      point_entry_at(*entry, done->second);
      continue;
    }
    auto pdf = zip->locate_pdf(*id);
    if (!pdf) continue;
    const std::string& name = pdf->second;
    const std::string stem = name.substr(5, name.size() - 9);  // between "pdfs/" and ".pdf"
    // The name holds a new UUID already; a long id must not push it past the 255 bytes a file
    // name may have, or the project could be saved but never opened again.
    fs::path extracted = extracted_pdf_path("korvanel_" + stem.substr(0, kExtractedStemBytes) + "_");
    auto out = create_new_file(extracted, 0600);
    if (!out) return failed("Failed to create extracted PDF " + extracted.string() + ": ", out.error());
    auto copied = zip->copy_to(pdf->first, out->get());
    int close_err = out->close_checked();
    if (!copied || close_err) {
      ::unlink(extracted.c_str());  // an incomplete copy is of no use to anyone
      return failed("Failed to extract " + name + ": ", copied ? os_message(close_err) : copied.error());
    }
    std::string id_copy = *id;
    point_entry_at(*entry, path_text(extracted));
    extracted_by_id.emplace(id_copy, path_text(extracted));
    project_log("Extracted PDF " + id_copy + " from .kvn archive");
  }
  std::string compact = compact_project_json(*value);
  project_log("Loaded .kvn archive from: " + path.string() + " (" + std::to_string(compact.size()) + " bytes)");
  return compact;
}

}  // namespace kv
