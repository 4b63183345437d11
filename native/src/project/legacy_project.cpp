/*
 * Converts between project JSON whose PDF entries point at local files and a single file that
 * carries the PDFs as base64 text. Saving adds the bytes of PDFs not yet embedded and replaces the
 * target as its last step, so a path or parse error leaves the old file as it was. Loading writes
 * the embedded PDFs to temporary files and redirects the entries to them. It hands back an empty
 * "embeddedPdfs", so saving that JSON later embeds the PDFs from those files again. A single PDF
 * that cannot be read or decoded is passed over without failing the call.
 */
#include "project/legacy_project.h"

#include <sys/stat.h>

#include <map>
#include <vector>

#include "core/file_checks.h"
#include "core/base64.h"
#include "project/extracted_pdf.h"
#include "project/project_json.h"
#include "project/project_log.h"
#include "project/project_paths.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  // stat would stop at a NUL inside the text and test a shorter path than the one given, so such a
  // path counts as missing.
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

// Writes one decoded PDF to a new private temporary file; nothing when that fails.
std::optional<fs::path> write_extracted(const std::string& bytes) {
  fs::path path = extracted_pdf_path("korvanel_temp_");
  auto fd = create_new_file(path, 0600);
  if (!fd) return std::nullopt;
  // Closing is checked too, since a write error may surface only then; the path is handed out just
  // for a complete file.
  if (!write_all(fd->get(), bytes.data(), bytes.size()) || fd->close_checked() != 0) return std::nullopt;
  return path;
}

// The PDF entries to embed: a text "id" and a non-empty "url" not starting with "blob:", unless
// "embeddedPdfs" already holds that id.
std::vector<std::pair<std::string, std::string>> embed_list(Json& value) {
  // Ids and urls are copied out because the caller goes on to change `value` while it uses the
  // list.
  std::vector<std::pair<std::string, std::string>> out;
  const Json* embedded = nullptr;
  if (value.is_object()) {
    auto it = value.find("embeddedPdfs");
    if (it != value.end() && it->is_object()) embedded = &*it;
  }
  for (Json* entry : project_pdf_entries(value)) {
    const std::string* id = text_member(*entry, "id");
    const std::string* url = text_member(*entry, "url");
    // rfind with position 0 matches only at the start: "blob:x" is skipped, while "/a/blob:x" is
    // kept.
    if (!id || !url || url->empty() || url->rfind("blob:", 0) == 0) continue;
    if (embedded && embedded->contains(*id)) continue;
    out.emplace_back(*id, *url);
  }
  return out;
}

}  // namespace

DoneResult save_project_file(const std::string& path_text_in, const std::string& project_json) {
  auto path = validate_path_security(path_text_in);
  if (!path) return unexpected(path.error());
  // The path as given: resolving it has followed a link at its end.
  if (auto why = output_file_problem(path_text_in)) return unexpected("Cannot save the project there: " + *why);
  std::error_code ec;
  fs::path parent = path->parent_path();
  if (!parent.empty() && !fs::exists(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) return unexpected("Failed to create directory: " + ec.message());
  }
  auto parsed = parse_json(project_json);
  if (!parsed) return unexpected("Failed to parse project JSON for saving: " + parsed.error());
  Json value = std::move(*parsed);
  auto list = embed_list(value);
  if (!list.empty()) {
    project_log("Optimizing: Embedding " + std::to_string(list.size()) + " PDFs in backend...");
    // Added only when there is something to embed; a project without such PDFs is written without
    // a new member.
    if (value.is_object() && !value.contains("embeddedPdfs")) value["embeddedPdfs"] = Json::object();
    // An "embeddedPdfs" that is not an object gets nothing embedded.
    Json* embedded = value.is_object() && value["embeddedPdfs"].is_object() ? &value["embeddedPdfs"] : nullptr;
    // Two entries with the same id are both in the list; the later one that can be read overwrites
    // the earlier.
    for (std::size_t i = 0; embedded && i < list.size(); ++i) {
      const auto& [id, url] = list[i];
      // A file that does not begin like a PDF is reported like a missing one: a crafted project
      // must not make a save embed an arbitrary local file.
      if (!exists(url) || !file_starts_like_pdf(url)) {
        project_log("PDF path not found for embedding: " + url);
        continue;
      }
      // The whole PDF is held in memory, and its base64 text takes a third more: 3 bytes become 4
      // characters.
      auto bytes = read_file_bytes(url);
      if (!bytes) {
        project_log("Failed to read PDF for embedding " + id + ": " + bytes.error());
        continue;
      }
      (*embedded)[id] = base64_encode(*bytes);
      project_log("Embedded PDF " + id + " from " + url);
    }
  }
  if (auto w = replace_file_contents(*path, compact_project_json(value)); !w)
    return unexpected("Failed to save project file: " + w.error());
  project_log("Saved project to: " + path_text_in);
  return Unit{};
}

TextResult load_project_file(const std::string& path_text_in) {
  auto path = validate_path_security(path_text_in);
  if (!path) return unexpected(path.error());
  std::error_code ec;
  if (!fs::exists(*path, ec)) return unexpected("Project file not found: " + path_text_in);
  if (auto why = input_file_problem(path->string())) return unexpected("Failed to read project file: " + *why);
  // A missing or different extension only logs a warning; the content decides whether the load
  // succeeds.
  if (file_extension(*path) != std::optional<std::string>("kvn"))
    project_log("Warning: File does not have .kvn extension: " + path_text_in);
  auto text = read_text_file(*path);
  if (!text) return unexpected("Failed to read project file: " + text.error());
  auto value = parse_project_json(*text);
  if (!value) return unexpected(value.error());

  std::map<std::string, std::string> extracted;
  // When the JSON is not an object, `embedded` is a mere placeholder; the is_object test that
  // opens the next condition keeps it from being dereferenced.
  auto embedded = value->is_object() ? value->find("embeddedPdfs") : value->end();
  if (value->is_object() && embedded != value->end() && embedded->is_object() && !embedded->empty()) {
    project_log("Optimizing: Extracting " + std::to_string(embedded->size()) + " embedded PDFs...");
    // The members are moved out first, so the base64 text is not copied and does not reach the
    // returned JSON. The loop then walks `members`, independent of `value`.
    Json members = std::move(*embedded);
    *embedded = Json::object();
    for (auto& [id, data] : members.items()) {
      if (!data.is_string()) continue;
      auto bytes = base64_decode(data.get_ref<const std::string&>());
      if (!bytes) {
        project_log("Failed to decode PDF " + id + ": " + bytes.error());
        continue;
      }
      auto file = write_extracted(*bytes);
      if (!file) continue;
      extracted[id] = path_text(*file);
      project_log("Extracted PDF " + id + " to " + extracted[id]);
    }
  }
  // Runs after the extraction so that entries sharing an id all get the same file. An entry whose
  // PDF was not extracted keeps the url it had.
  for (Json* entry : project_pdf_entries(*value)) {
    const std::string* id = text_member(*entry, "id");
    if (!id) continue;
    auto it = extracted.find(*id);
    if (it != extracted.end()) (*entry)["url"] = it->second;
  }
  std::string compact = compact_project_json(*value);
  project_log("Loaded project from: " + path_text_in + " (optimized size: " + std::to_string(compact.size()) + " bytes)");
  return compact;
}

}  // namespace kv
