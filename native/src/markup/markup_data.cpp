/*
 * Converts markups between JSON and structs and works out the box the store indexes them by.
 * Reading is declarative: each reader names its required keys and the fields they fill. The box
 * comes from the points of all paths and then widens by a margin, which symbol_size makes non-zero
 * only for the type "count".
 */
#include "markup/markup_data.h"

#include "json/struct_reader.h"

#include <limits>
#include <utility>

namespace kv {

std::optional<std::string> read_json(const Json& v, Point& out) {
  return StructReader("Point", StructReader::Form::ObjectOnly).required("x", out.x).required("y", out.y).read(v);
}

std::optional<std::string> read_json(const Json& v, MarkupData& out) {
  return StructReader("MarkupData", StructReader::Form::ObjectOnly)
      .required("id", out.id)
      .required("type", out.type)
      .required("paths", out.paths)
      .required("properties", out.properties)
      .required("pageId", out.page_id)
      .read(v);
}

Json markup_to_json(const MarkupData& m) {
  Json paths = Json::array();
  for (const auto& path : m.paths) {
    Json points = Json::array();
    for (const auto& p : path) {
      Json point = Json::object();
      point["x"] = p.x;
      point["y"] = p.y;
      points.push_back(std::move(point));
    }
    paths.push_back(std::move(points));
  }
  Json out = Json::object();
  out["id"] = m.id;
  out["type"] = m.type;
  out["paths"] = std::move(paths);
  out["properties"] = m.properties;
  out["pageId"] = m.page_id;
  return out;
}

namespace {

constexpr double kDefaultSymbolSize = 20;

double symbol_size(const MarkupData& m) {
  if (m.type != "count") return 0;
  if (!m.properties.is_object()) return kDefaultSymbolSize;
  auto it = m.properties.find("symbolSize");
  if (it == m.properties.end() || !it->is_number()) return kDefaultSymbolSize;
  return it->get<double>();
}

}  // namespace

MarkupBox compute_bbox(const MarkupData& m) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starts inside out, so the first ordinary coordinate becomes both the lower and the upper edge.
  MarkupBox b{inf, inf, -inf, -inf};
  bool any = false;
  for (const auto& path : m.paths) {
    for (const auto& p : path) {
      any = true;
      // A NaN never wins a comparison, so it never becomes an edge.
      if (p.x < b.min_x) b.min_x = p.x;
      if (p.x > b.max_x) b.max_x = p.x;
      if (p.y < b.min_y) b.min_y = p.y;
      if (p.y > b.max_y) b.max_y = p.y;
    }
  }
  if (!any) return {0, 0, 1, 1};
  const double s = symbol_size(m);
  // A count with one point at (10, 20) and symbolSize 5 gets (5, 15)-(15, 25).
  b = {b.min_x - s, b.min_y - s, b.max_x + s, b.max_y + s};
  // A negative size can turn the box inside out: one point at x 10 with size -5 gives min 15 and
  // max 5, swapped here to 5 and 15.
  if (b.min_x > b.max_x) std::swap(b.min_x, b.max_x);
  if (b.min_y > b.max_y) std::swap(b.min_y, b.max_y);
  return b;
}

}  // namespace kv
