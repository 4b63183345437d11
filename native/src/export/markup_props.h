// Reading one markup property: a property counts only when present with the expected JSON kind.
#pragma once

#include <optional>
#include <string>

#include "json/json.h"

namespace kv {

// The member `key` of `props` when `props` is an object holding it, else null. Borrowed.
const Json* prop(const Json& props, const char* key);
// Numbers of any JSON form as doubles.
std::optional<double> prop_number(const Json& props, const char* key);
// Borrowed from `props`.
const std::string* prop_text(const Json& props, const char* key);
std::optional<bool> prop_bool(const Json& props, const char* key);

}  // namespace kv
