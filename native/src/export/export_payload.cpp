#include "export/export_payload.h"

namespace kv::commands {

using kv::read_json;

namespace {

// A record of two numbers written as {"a", "b"} or [a, b].
std::optional<std::string> read_pair(const Json& v, const char* type_name, const char* a, const char* b, float& fa,
                                     float& fb) {
  if (v.is_array()) {
    if (v.size() != 2)
      return "invalid length " + std::to_string(v.size()) + ", expected struct " + type_name + " with 2 elements";
    if (auto err = read_json(v[0], fa)) return err;
    return read_json(v[1], fb);
  }
  RecordReader r(v, type_name);
  r.field(a, fa);
  r.field(b, fb);
  return r.error();
}

}  // namespace

std::optional<std::string> read_json(const Json& v, Point& out) {
  return read_pair(v, "Point", "x", "y", out.x, out.y);
}

std::optional<std::string> read_json(const Json& v, Size& out) {
  return read_pair(v, "Size", "width", "height", out.width, out.height);
}

std::optional<std::string> read_json(const Json& v, MarkupData& out) {
  RecordReader r(v, "MarkupData");
  r.field("id", out.id);
  r.field("type", out.type);
  r.field("paths", out.paths);
  if (auto err = r.error()) return err;
  auto it = v.find("properties");
  if (it == v.end()) return std::string("missing field `properties`");
  out.properties = *it;
  return std::nullopt;
}

std::optional<std::string> read_json(const Json& v, LegendItem& out) {
  RecordReader r(v, "LegendItem");
  r.field("name", out.name);
  r.field("color", out.color);
  r.field("quantity", out.quantity);
  return r.error();
}

std::optional<std::string> read_json(const Json& v, LegendData& out) {
  RecordReader r(v, "LegendData");
  r.field("items", out.items);
  r.field("position", out.position);
  r.field("size", out.size);
  return r.error();
}

std::optional<std::string> read_json(const Json& v, MarkupsByKey& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  out.clear();
  for (const auto& [key, value] : v.items()) {
    std::vector<MarkupData> list;
    if (auto err = read_json(value, list)) return err;
    out.emplace_back(key, std::move(list));
  }
  return std::nullopt;
}

}  // namespace kv::commands
