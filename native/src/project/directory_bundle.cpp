#include "project/directory_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "project/project_json.h"
#include "project/project_log.h"
#include "project/project_paths.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Copies a PDF to `target` through a private temporary sibling; a copy onto the file itself (a
// bundle saved into the folder it was loaded from) is skipped and leaves the file intact.
DoneResult copy_pdf(const std::string& source, const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return Unit{};
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return unexpected(os_message(errno));
  if (!starts_like_pdf(in.get())) return unexpected(std::string("not a PDF file"));
  return replace_file_with(target, false, [&](int out) { return copy_stream(in.get(), out); });
}

}  // namespace

DoneResult save_directory_bundle(const fs::path& folder, const std::string& project_json) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return unexpected("Failed to create bundle directory: " + ec.message());
  auto project = normalize_project_json_for_bundle(project_json);
  if (!project) return unexpected(project.error());
  fs::path pdfs = folder / "pdfs";
  fs::create_directories(pdfs, ec);
  if (ec) return unexpected("Failed to create pdfs directory: " + ec.message());

  for (const auto& [id, source] : project->copies) {
    fs::path copy = pdf_sidecar_path(pdfs, id);
    if (auto r = copy_pdf(source, copy); !r) {
      project_log("Failed to copy PDF " + id + ": " + r.error());
      continue;
    }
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
  fs::path file = folder / "project.json", temp = folder / "project.json.tmp", backup = folder / "project.json.bak";
  ::unlink(temp.c_str());  // a stale temporary (or a link planted there) is never written through
  auto fd = create_new_file(temp, 0666);
  if (!fd) return unexpected("Failed to write temp project file: " + fd.error());
  if (auto w = write_all(fd->get(), pretty.data(), pretty.size()); !w)
    return unexpected("Failed to write temp project file: " + w.error());
  if (int err = fd->close_checked()) return unexpected("Failed to write temp project file: " + os_message(err));
  if (fs::exists(file, ec)) {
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
    fs::path copy = pdf_sidecar_path(folder / "pdfs", *id);
    if (fs::exists(copy, ec)) point_entry_at(*entry, path_text(copy));
  }
  std::string compact = compact_project_json(*value);
  project_log("Loaded directory bundle from: " + folder.string() + " (" + std::to_string(compact.size()) + " bytes)");
  return compact;
}

}  // namespace kv
