// Reading a command's arguments from its JSON object, in the order the command asks for them.
// The first failure is kept as the command's argument error; later reads return defaults.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/read.h"

namespace kv {

class ArgReader {
 public:
  // `args` is the parsed invocation payload; it need not be an object.
  ArgReader(std::string command, const ParsedJson& args);

  template <class T>
  T get(const char* key) {
    T out{};
    if (const Json* v = find(key, false)) fail_with(key, read_json(*v, out));
    return out;
  }
  // A key that may be missing or null.
  template <class T>
  std::optional<T> get_optional(const char* key) {
    std::optional<T> out;
    if (const Json* v = find(key, true)) fail_with(key, read_json(*v, out));
    return out;
  }
  // The raw value, for bodies that read a free JSON value themselves.
  const Json* raw(const char* key) { return find(key, false); }

  std::string text(const char* key) { return get<std::string>(key); }
  int32_t i32(const char* key) { return get<int32_t>(key); }
  float f32(const char* key) { return get<float>(key); }
  double f64(const char* key) { return get<double>(key); }
  bool boolean(const char* key) { return get<bool>(key); }
  std::vector<int32_t> i32_array(const char* key) { return get<std::vector<int32_t>>(key); }

  // Reports a failure found by the body while reading a raw value.
  void fail(const char* key, const std::string& cause);

  bool failed() const { return error_.has_value(); }
  // "invalid args `key` for command `name`: cause"
  const std::string& error() const { return *error_; }

 private:
  const Json* find(const char* key, bool optional);
  void fail_with(const char* key, std::optional<std::string> cause) {
    if (cause) fail(key, *cause);
  }

  std::string command_;
  const ParsedJson& args_;
  std::optional<std::string> error_;
};

}  // namespace kv
