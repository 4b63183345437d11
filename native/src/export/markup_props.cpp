#include "export/markup_props.h"

namespace kv {

const Json* prop(const Json& props, const char* key) {
  if (!props.is_object()) return nullptr;
  auto it = props.find(key);
  return it == props.end() ? nullptr : &*it;
}

std::optional<double> prop_number(const Json& props, const char* key) {
  const Json* v = prop(props, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

const std::string* prop_text(const Json& props, const char* key) {
  const Json* v = prop(props, key);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

std::optional<bool> prop_bool(const Json& props, const char* key) {
  const Json* v = prop(props, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

}  // namespace kv
