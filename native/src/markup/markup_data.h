// MarkupData: one markup as the front end sends it, kept whole and written back as received.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/read.h"

namespace kv {

struct Point {
  double x = 0;
  double y = 0;
};

struct MarkupData {
  std::string id;
  std::string type;
  std::vector<std::vector<Point>> paths;
  Json properties;  // any JSON value, key order and integer/fraction spelling kept
  std::string page_id;
};

// An axis-aligned box in world units; min <= max on each axis unless a coordinate is NaN.
struct MarkupBox {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// Strict readers with the command layer's texts ("struct Point", "struct MarkupData"). No throw.
std::optional<std::string> read_json(const Json& v, Point& out);
std::optional<std::string> read_json(const Json& v, MarkupData& out);

// {"id", "type", "paths", "properties", "pageId"} in that order. Throws only on allocation failure.
Json markup_to_json(const MarkupData& m);

// The box over every point; (0, 0)-(1, 1) without points; a "count" grows by its "symbolSize"
// (20 when that is not a number). Never throws.
MarkupBox compute_bbox(const MarkupData& m);

}  // namespace kv
