// The project file JSON as the native containers touch it: only the PDF entries' "id", "path",
// "originalPath", "url" and the legacy top-level "embeddedPdfs"; every other member passes through.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/expected.h"
#include "json/json.h"

namespace kv {

// "Failed to parse project JSON: " + the parser's message on failure. Never throws.
Expected<Json, std::string> parse_project_json(const std::string& text);

// Two-blank indent, ": " between key and value, no line end after the last brace.
std::string pretty_project_json(const Json& value);
// No blanks or line breaks.
std::string compact_project_json(const Json& value);

// The elements of value["project"]["pdfs"] when that is an array; otherwise none. The pointers
// stay valid while `value` is not restructured.
std::vector<Json*> project_pdf_entries(Json& value);

// The entry's text member, or nothing when it is missing or not a text.
const std::string* text_member(const Json& entry, const char* key);

// Sets "url" and then "path" (each replaced in place, or added at the end).
void point_entry_at(Json& entry, const std::string& path);

// Removes a member; the object's last member moves into the removed member's position.
void remove_member_moving_last(Json& object, const std::string& key);

// A PDF entry with no file to copy: its file has gone (`source` names where it was), or it never
// had one on this machine (`source` is empty: a "blob:" or web address only).
struct UncopiedPdf {
  std::string id;
  std::string source;
};

struct NormalizedProject {
  Json value;
  std::vector<std::pair<std::string, std::string>> copies;  // (document id, source path), in order
  std::vector<UncopiedPdf> uncopied;  // in order, once per id
};
// Parses, picks each PDF's source (the first usable, existing PDF file of "path", "originalPath",
// "url"), adds a missing "path", drops "embeddedPdfs". Logs skipped sources. Two entries of one id
// with one source are copied once; with two sources the project is refused.
Expected<NormalizedProject, std::string> normalize_project_json_for_bundle(const std::string& text);

}  // namespace kv
