/*
 * Fills the export records from JSON by naming each record's fields to a StructReader, which
 * answers an error text or nothing. Nested fields come back to the overloads here: a page map
 * reads lists of markups, and a legend reads its items, position and size.
 */
#include "export/export_payload.h"

#include "json/struct_reader.h"

namespace kv::commands {

using kv::read_json;

namespace {

// A record of two numbers written as {"a", "b"} or [a, b].
std::optional<std::string> read_pair(const Json& v, const char* type_name, const char* a, const char* b, float& fa,
                                     float& fb) {
  return StructReader(type_name).required(a, fa).required(b, fb).read(v);
}

}  // namespace

std::optional<std::string> read_json(const Json& v, Point& out) {
  return read_pair(v, "Point", "x", "y", out.x, out.y);
}

std::optional<std::string> read_json(const Json& v, Size& out) {
  return read_pair(v, "Size", "width", "height", out.width, out.height);
}

std::optional<std::string> read_json(const Json& v, MarkupData& out) {
  // Takes an object only, whereas Point and Size keep the reader's default form and may also come
  // as [a, b].
  return StructReader("MarkupData", StructReader::Form::ObjectOnly)
      .required("id", out.id)
      .required("type", out.type)
      .required("paths", out.paths)
      .required("properties", out.properties)
      .read(v);
}

std::optional<std::string> read_json(const Json& v, LegendItem& out) {
  return StructReader("LegendItem", StructReader::Form::ObjectOnly)
      .required("name", out.name)
      .required("color", out.color)
      .required("quantity", out.quantity)
      .read(v);
}

std::optional<std::string> read_json(const Json& v, LegendData& out) {
  return StructReader("LegendData", StructReader::Form::ObjectOnly)
      .required("items", out.items)
      .required("position", out.position)
      .required("size", out.size)
      .read(v);
}

std::optional<std::string> read_json(const Json& v, MarkupsByKey& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  // Cleared after the type check, so a non-object leaves `out` untouched. A bad value further on
  // returns with the earlier pages already in it, so use `out` only when no error came back.
  out.clear();
  for (const auto& [key, value] : v.items()) {
    std::vector<MarkupData> list;
    if (auto err = read_json(value, list)) return err;
    // Appended without a search for an equal key, which keeps the order of the JSON items. An
    // empty object gives an empty list and succeeds.
    out.emplace_back(key, std::move(list));
  }
  return std::nullopt;
}

}  // namespace kv::commands
