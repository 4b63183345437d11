// A fast JSON reader for index files (megabytes of long strings, where the general reader spends
// most of its time per character). Same result as parse_json_checked: the value and the keys that
// objects repeat. Nesting deeper than 128 levels is refused, so hostile files cannot exhaust the
// stack. Errors read like "EOF while parsing a string at line 1 column 17".
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"
#include "json/json.h"

namespace kv {

Expected<ParsedJson, std::string> parse_index_json(std::string_view text);

}  // namespace kv
