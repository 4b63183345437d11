/*
 * Fills the caller's variables by running the closures that required and optional registered.
 * These hold references, so the variables must outlive the read, and fields read before an error
 * keep their new values.
 */
#include "json/struct_reader.h"

namespace kv {

std::optional<std::string> StructReader::read(const Json& v) const {
  if (v.is_object()) return read_object(v);
  if (v.is_array() && form_ == Form::ObjectOrArray) return read_array(v);
  return invalid_type(v, std::string("struct ") + type_name_);
}

std::optional<std::string> StructReader::read_object(const Json& v) const {
  std::vector<bool> seen(fields_.size(), false);
  for (auto it = v.begin(); it != v.end(); ++it) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (it.key() != fields_[i].key) continue;
      if (auto err = fields_[i].read(it.value())) return err;
      // Noted only after a successful read, for the search for missing fields below.
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].required && !seen[i]) return std::string("missing field `") + fields_[i].key + "`";
  return std::nullopt;
}

std::optional<std::string> StructReader::read_array(const Json& v) const {
  const std::string expected =
      "struct " + std::string(type_name_) + " with " + std::to_string(fields_.size()) + " elements";
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Optional fields need an element here too, null if absent: two elements for three fields stop
    // at i = 2 with "invalid length 2".
    if (i >= v.size()) return "invalid length " + std::to_string(i) + ", expected " + expected;
    if (auto err = fields_[i].read(v[i])) return err;
  }
  if (v.size() > fields_.size()) return "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array";
  return std::nullopt;
}

}  // namespace kv
