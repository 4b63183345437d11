// Lenient readers of plug-in arguments: a missing or mistyped member reads as empty or false,
// and the operation then refuses the empty value itself.
#pragma once

#include <string>

#include "json/json.h"

namespace kv {

inline std::string text_arg(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool flag_arg(const Json& args, const char* key) {
  if (!args.is_object()) return false;
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace kv
