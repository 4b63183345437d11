#include "project/directory_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/path_lock.h"
#include "core/temp_names.h"
#include "project/kept_pdfs.h"
#include "project/project_json.h"
#include "project/project_log.h"
#include "project/project_paths.h"
#include "settings/random_uuid.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// A PDF copied beside its place in the bundle, moved there once every copy has succeeded.
struct StagedCopy {
  std::string id;
  fs::path temp, target;
};

// Copies a PDF into a private temporary beside `target`. A copy onto the file itself (a bundle
// saved into the folder it was loaded from) needs none and leaves the file intact.
Expected<std::optional<StagedCopy>, std::string> stage_pdf(const std::string& id, const std::string& source,
                                                           const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return std::optional<StagedCopy>();
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!in) return unexpected("Failed to open PDF " + source + ": " + os_message(errno));
  if (!starts_like_pdf(in.get())) return unexpected("Failed to open PDF " + source + ": not a PDF file");
  fs::path temp = sibling_temp_prefix(target) + random_uuid_v4().substr(0, 8);
  auto out = create_new_file(temp, 0644);
  if (!out) return unexpected("Failed to copy PDF " + source + ": " + out.error());
  auto copied = copy_stream(in.get(), out->get());
  int close_err = out->close_checked();
  if (!copied || close_err) {
    ::unlink(temp.c_str());
    return unexpected("Failed to copy PDF " + source + ": " + (copied ? os_message(close_err) : copied.error()));
  }
  return std::optional<StagedCopy>(StagedCopy{id, temp, target});
}

// Streams a PDF kept in an archive into a private temporary beside `target`.
Expected<StagedCopy, std::string> stage_kept(const std::string& id, const KeptPdf& kept, const fs::path& target) {
  fs::path temp = sibling_temp_prefix(target) + random_uuid_v4().substr(0, 8);
  auto out = create_new_file(temp, 0644);
  if (!out) return unexpected("Failed to copy PDF " + id + ": " + out.error());
  int fd = out->get();
  auto copied = kept.source->zip.stream(kept.index, [fd](const char* data, std::size_t size) { return write_all(fd, data, size); });
  int close_err = out->close_checked();
  if (!copied || close_err) {
    ::unlink(temp.c_str());
    return unexpected("Failed to copy " + kept.entry + " from " + kept.source->path.string() + ": " +
                      (copied ? os_message(close_err) : copied.error()));
  }
  project_log("Kept PDF " + id + " from " + kept.source->path.string());
  return StagedCopy{id, temp, target};
}

void discard(const std::vector<StagedCopy>& staged) {
  for (const auto& s : staged) ::unlink(s.temp.c_str());
}

}  // namespace

DoneResult save_directory_bundle(const fs::path& folder, const std::string& project_json, const fs::path& opened_from) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return unexpected("Failed to create bundle directory: " + ec.message());
  auto project = normalize_project_json_for_bundle(project_json);
  if (!project) return unexpected(project.error());

  // Saves into one bundle take turns. Every PDF is copied before anything of the previous bundle
  // is replaced, so a failed copy (a full disk, an unreadable file) leaves it as it was.
  PathLock bundle_lock(folder.string());
  // A PDF whose file has gone keeps the copy this bundle or the project file it came from holds.
  take_copies_from_bundles(*project, {folder, opened_from});
  std::vector<KeepSource> sources;
  if (!project->uncopied.empty()) sources = keep_sources({opened_from});
  auto kept = plan_kept_pdfs(*project, sources);
  if (!kept) return unexpected(kept.error());
  fs::path pdfs = folder / "pdfs";
  const bool had_pdfs = fs::is_directory(pdfs, ec);
  fs::create_directories(pdfs, ec);
  if (ec) return unexpected("Failed to create pdfs directory: " + ec.message());
  std::vector<StagedCopy> staged;
  // A failed save leaves the folder as it found it: no copies, and no "pdfs" it made.
  auto fail = [&](const std::string& message) {
    discard(staged);
    if (!had_pdfs) ::rmdir(pdfs.c_str());
    return unexpected(message);
  };
  std::vector<std::pair<std::string, fs::path>> placed;
  for (const auto& [id, pdf] : *kept) {
    fs::path copy = pdf_sidecar_path(pdfs, id);
    auto s = stage_kept(id, pdf, copy);
    if (!s) return fail(s.error());
    staged.push_back(std::move(*s));
    placed.emplace_back(id, copy);
  }
  for (const auto& [id, source] : project->copies) {
    fs::path copy = pdf_sidecar_path(pdfs, id);
    auto s = stage_pdf(id, source, copy);
    if (!s) return fail(s.error());
    if (*s) staged.push_back(std::move(**s));
    placed.emplace_back(id, copy);
  }

  for (const auto& [id, copy] : placed) {
    for (Json* entry : project_pdf_entries(project->value)) {
      const std::string* entry_id = text_member(*entry, "id");
      if (entry_id && *entry_id == id) {
        point_entry_at(*entry, path_text(copy));
        break;
      }
    }
    project_log("Copied PDF " + id + " to sidecar");
  }
  std::string pretty = pretty_project_json(project->value);
  fs::path file = folder / "project.json", backup = folder / "project.json.bak";
  fs::path temp = sibling_temp_prefix(file) + random_uuid_v4().substr(0, 8);
  auto fd = create_new_file(temp, 0666);
  if (!fd) return fail("Failed to write temp project file: " + fd.error());
  auto written = write_all(fd->get(), pretty.data(), pretty.size());
  int close_err = fd->close_checked();
  if (!written || close_err) {
    ::unlink(temp.c_str());
    return fail("Failed to write temp project file: " + (written ? os_message(close_err) : written.error()));
  }
  for (const auto& s : staged) {
    if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      return fail("Failed to copy PDF " + s.id + ": " + os_message(err));
    }
  }
  if (fs::exists(file, ec) && !link_as_backup(file, backup)) {
    fs::remove(backup, ec);
    fs::rename(file, backup, ec);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) return unexpected("Failed to finalize project file: " + os_message(errno));
  project_log("Saved directory bundle to: " + folder.string());
  return Unit{};
}

TextResult load_directory_bundle(const fs::path& folder) {
  fs::path file = folder / "project.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return unexpected("Bundle project.json not found: " + file.string());
  auto text = read_text_file(file);
  if (!text) return unexpected("Failed to read project.json: " + text.error());
  auto value = parse_project_json(*text);
  if (!value) return unexpected(value.error());
  for (Json* entry : project_pdf_entries(*value)) {
    const std::string* id = text_member(*entry, "id");
    if (!id) continue;
    fs::path copy = existing_bundle_copy(folder / "pdfs", *id);
    if (!copy.empty()) point_entry_at(*entry, path_text(copy));
  }
  std::string compact = compact_project_json(*value);
  project_log("Loaded directory bundle from: " + folder.string() + " (" + std::to_string(compact.size()) + " bytes)");
  return compact;
}

}  // namespace kv
