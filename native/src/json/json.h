// JSON everywhere on the native side is ordered (key order survives a round trip).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/expected.h"

namespace kv {

using Json = nlohmann::ordered_json;

// A 32-bit float as JSON: its shortest text (595.276, not 595.2760009765625); non-finite as null.
Json json_f32(float value);

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dump_json(const Json& value);

// Parses JSON text, refusing a key given twice in one object (the JSON library would keep the
// last value silently). Errors are the reader's message text.
struct ParsedJson {
  Json value;
  // For each member of the top-level object whose value holds an object with a duplicate key
  // anywhere inside it: the member name and the first duplicated key. A duplicate directly in the
  // top-level object is listed under the duplicated key itself.
  std::vector<std::pair<std::string, std::string>> duplicates;
};
Expected<ParsedJson, std::string> parse_json_checked(const std::string& text);

}  // namespace kv
