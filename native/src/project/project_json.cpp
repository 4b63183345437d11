#include "project/project_json.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/file_checks.h"
#include "project/project_log.h"
#include "project/project_paths.h"
#include "settings/file_io.h"

namespace kv {

Expected<Json, std::string> parse_project_json(const std::string& text) {
  auto value = parse_json(text);
  if (!value) return unexpected("Failed to parse project JSON: " + value.error());
  return value;
}

std::string pretty_project_json(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

std::string compact_project_json(const Json& value) { return dump_json(value); }

std::vector<Json*> project_pdf_entries(Json& value) {
  std::vector<Json*> out;
  if (!value.is_object()) return out;
  auto project = value.find("project");
  if (project == value.end() || !project->is_object()) return out;
  auto pdfs = project->find("pdfs");
  if (pdfs == project->end() || !pdfs->is_array()) return out;
  for (auto& e : *pdfs) out.push_back(&e);
  return out;
}

const std::string* text_member(const Json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

void point_entry_at(Json& entry, const std::string& path) {
  entry["url"] = path;
  entry["path"] = path;
}

void remove_member_moving_last(Json& object, const std::string& key) {
  if (!object.is_object() || object.find(key) == object.end()) return;
  Json rebuilt = Json::object();
  auto last = std::prev(object.end());
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == key) {
      if (it != last) rebuilt[last.key()] = std::move(last.value());
    } else if (it != last) {
      rebuilt[it.key()] = std::move(it.value());
    }
  }
  object = std::move(rebuilt);
}

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

Expected<NormalizedProject, std::string> normalize_project_json_for_bundle(const std::string& text) {
  auto parsed = parse_project_json(text);
  if (!parsed) return unexpected(parsed.error());
  NormalizedProject out{std::move(*parsed), {}, {}};
  std::map<std::string, std::string> gone;  // id -> the first source of it that was not found
  for (Json* entry : project_pdf_entries(out.value)) {
    const std::string* id_member = text_member(*entry, "id");
    if (!id_member) continue;
    std::string id = *id_member;  // members may move when "path" is added below
    const std::string* source = nullptr;
    for (const char* key : {"path", "originalPath", "url"}) {
      const std::string* candidate = text_member(*entry, key);
      if (candidate && is_usable_pdf_source(*candidate)) {
        source = candidate;
        break;
      }
    }
    if (!source) continue;
    // Only files that begin like a PDF are packed: a crafted project must not make a save copy
    // an arbitrary local file into the container. One that exists but cannot be read stays in
    // the list, so that the save fails naming why.
    if (source->find('\0') != std::string::npos || !exists(*source) || input_file_problem(*source) ||
        (readable(*source) && !file_starts_like_pdf(*source))) {
      project_log("PDF source not found for bundle copy: " + *source);
      gone.emplace(id, *source);
      continue;
    }
    std::string source_copy = *source;
    if (entry->find("path") == entry->end()) (*entry)["path"] = source_copy;
    // Both containers keep one PDF per id and give it back to every entry of that id: a repeated
    // entry is packed once, and a second file under one id has no place of its own.
    auto same_id = std::find_if(out.copies.begin(), out.copies.end(), [&](const auto& c) { return c.first == id; });
    if (same_id != out.copies.end()) {
      if (same_id->second == source_copy) continue;
      return unexpected("Cannot save the project: two of its PDFs have the id " + id);
    }
    out.copies.emplace_back(std::move(id), std::move(source_copy));
  }
  for (Json* entry : project_pdf_entries(out.value)) {
    const std::string* id = text_member(*entry, "id");
    if (!id) continue;
    auto listed = [&](const std::string& other) { return other == *id; };
    if (std::none_of(out.copies.begin(), out.copies.end(), [&](const auto& c) { return listed(c.first); }) &&
        std::none_of(out.uncopied.begin(), out.uncopied.end(), [&](const auto& u) { return listed(u.id); })) {
      auto source = gone.find(*id);
      out.uncopied.push_back({*id, source == gone.end() ? std::string() : source->second});
    }
  }
  remove_member_moving_last(out.value, "embeddedPdfs");
  return out;
}

}  // namespace kv
