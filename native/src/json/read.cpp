/*
 * Converts JSON values to native types, testing the kind first and the range second. A wrong kind
 * ends in invalid_type and an integer that does not fit in out_of_range; both name the value
 * through describe_json_value. The readers defined here leave `out` untouched when they return an
 * error.
 */
#include "json/read.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kv {

namespace {

std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, res.ptr);
  // Keeps whole floating-point values apart from integers in messages: 5.0 prints as "5" and
  // becomes "5.0", while "1e+30" already shows its kind.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string out_of_range(const Json& v, const char* expected) {
  return "invalid value: " + describe_json_value(v) + ", expected " + expected;
}

// The unsigned kind must be tested first, because is_number_integer is true for it as well and
// reading a large one as int64_t would change its value. With a 32-bit signed target, 3000000000
// exceeds 2147483647 and is out of range. Floating-point numbers are a wrong kind, even 5.0.
template <class I>
std::optional<std::string> read_integer(const Json& v, I& out, const char* name) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return out_of_range(v, name);
    out = static_cast<I>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    // The i > 0 test keeps negative values out of the unsigned comparison, where -1 would turn
    // into a huge number. For uint32_t the minimum is 0, so the first test already refuses -1.
    if (i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<I>::max())))
      return out_of_range(v, name);
    out = static_cast<I>(i);
    return std::nullopt;
  }
  return invalid_type(v, name);
}

}  // namespace

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    // Written back as JSON so that quotes and control characters appear escaped; the replace
    // handler keeps invalid UTF-8 from throwing while an error is being described.
    case Json::value_t::string: return "string " + Json(v.get<std::string>()).dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string invalid_type(const Json& found, const std::string& expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + expected;
}

std::optional<std::string> read_json(const Json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_json(const Json& v, int32_t& out) { return read_integer(v, out, "i32"); }
std::optional<std::string> read_json(const Json& v, uint32_t& out) { return read_integer(v, out, "u32"); }
std::optional<std::string> read_json(const Json& v, int64_t& out) { return read_integer(v, out, "i64"); }

std::optional<std::string> read_json(const Json& v, uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
    return std::nullopt;
  }
  // The parser gives the signed kind to integers with a minus sign, so -1 is reported as out of
  // range rather than as a wrong kind.
  if (v.is_number_integer()) return out_of_range(v, "u64");
  return invalid_type(v, "u64");
}

std::optional<std::string> read_json(const Json& v, float& out) {
  if (!v.is_number()) return invalid_type(v, "f32");
  // Integers are accepted too, and the value takes float precision: 16777217 becomes 16777216.
  out = static_cast<float>(v.get<double>());
  return std::nullopt;
}

std::optional<std::string> read_json(const Json& v, double& out) {
  if (!v.is_number()) return invalid_type(v, "f64");
  out = v.get<double>();
  return std::nullopt;
}

std::optional<std::string> read_json(const Json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> read_json(const Json& v, Json& out) {
  out = v;
  return std::nullopt;
}

}  // namespace kv
