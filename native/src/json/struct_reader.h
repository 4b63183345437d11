// Reading a record that arrives as a JSON object or, where its form allows, as an array of its
// fields in declaration order, with the command layer's error texts. Members of an object are read in the
// order they appear (so a wrong kind is reported before a missing field), missing required fields
// are reported in declaration order, unknown keys are ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/read.h"

namespace kv {

class StructReader {
 public:
  enum class Form { ObjectOrArray, ObjectOnly };
  explicit StructReader(const char* type_name, Form form = Form::ObjectOrArray) : type_name_(type_name), form_(form) {}

  template <class T>
  StructReader& required(const char* key, T& out) {
    fields_.push_back({key, true, [&out](const Json& v) { return read_json(v, out); }});
    return *this;
  }
  // A field that may be missing or null; it stays none then.
  template <class T>
  StructReader& optional(const char* key, std::optional<T>& out) {
    fields_.push_back({key, false, [&out](const Json& v) { return read_json(v, out); }});
    return *this;
  }

  // Reads `v` into the registered fields; returns the first error's text, or nothing.
  std::optional<std::string> read(const Json& v) const;

 private:
  struct Field {
    const char* key;
    bool required;
    std::function<std::optional<std::string>(const Json&)> read;
  };
  std::optional<std::string> read_object(const Json& v) const;
  std::optional<std::string> read_array(const Json& v) const;

  const char* type_name_;
  Form form_;
  std::vector<Field> fields_;
};

}  // namespace kv
