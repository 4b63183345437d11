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

// The deepest nesting any reader of outside input accepts. Copying and writing a value recurse once
// per level, so deeper text is refused while it is read.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses JSON text, refusing a key given twice in one object (the JSON library would keep the
// last value silently). Errors are the reader's message text.
struct ParsedJson {
  Json value;
  // For each member of the top-level object whose value holds an object with a duplicate key
  // anywhere inside it: the member name and the first duplicated key. A duplicate directly in the
  // top-level object is listed under the duplicated key itself.
  std::vector<std::pair<std::string, std::string>> duplicates;
};
// Nesting deeper than kMaxJsonDepth is an error ("recursion limit exceeded ...").
Expected<ParsedJson, std::string> parse_json_checked(const std::string& text);

// Parses JSON text as the library does (a key given twice keeps its last value), with the same depth
// limit. Errors are the reader's message text.
Expected<Json, std::string> parse_json(const std::string& text);

}  // namespace kv
