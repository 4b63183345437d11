// Strict reading of JSON values into native kinds, with the command layer's error texts:
// "invalid type: string \"1\", expected i32", "invalid value: integer `3000000000`, expected i32",
// "missing field `x`", "duplicate field `x`".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace kv {

// How a value that did not fit is named in an error: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe_json_value(const Json& v);
std::string invalid_type(const Json& found, const std::string& expected);

// Each returns the error cause, or nothing when `out` was set.
std::optional<std::string> read_json(const Json& v, std::string& out);
std::optional<std::string> read_json(const Json& v, int32_t& out);
std::optional<std::string> read_json(const Json& v, uint32_t& out);
std::optional<std::string> read_json(const Json& v, int64_t& out);
std::optional<std::string> read_json(const Json& v, uint64_t& out);
std::optional<std::string> read_json(const Json& v, float& out);
std::optional<std::string> read_json(const Json& v, double& out);
std::optional<std::string> read_json(const Json& v, bool& out);
// Any value is taken as it is (a free JSON member of a record).
std::optional<std::string> read_json(const Json& v, Json& out);

template <class T>
std::optional<std::string> read_json(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  out.reserve(v.size());
  for (const auto& e : v) {
    T item{};
    if (auto err = read_json(e, item)) return err;
    out.push_back(std::move(item));
  }
  return std::nullopt;
}

template <class T>
std::optional<std::string> read_json(const Json& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  T item{};
  if (auto err = read_json(v, item)) return err;
  out = std::move(item);
  return std::nullopt;
}

}  // namespace kv
