// The arguments of the marked-up PDF export and the markup records it burns in, read strictly
// from JSON (error texts as the command layer's readers give them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/read.h"

namespace kv::commands {

struct Point {
  float x = 0;
  float y = 0;
};

// One markup as the export receives it: geometry in world units (3 per point, top-left origin).
struct MarkupData {
  std::string id;
  std::string type;
  std::vector<std::vector<Point>> paths;
  Json properties;  // any JSON value; read by key
};

struct LegendItem {
  std::string name;
  std::string color;
  std::string quantity;
};

struct Size {
  float width = 0;
  float height = 0;
};

// Validated only: legend boxes come from legend markups.
struct LegendData {
  Point position;
  std::vector<LegendItem> items;
  Size size;
};

// Page key (a page id "doc:3", a bare number, or "default") to its markups, in JSON order.
using MarkupsByKey = std::vector<std::pair<std::string, std::vector<MarkupData>>>;

// Each returns the error cause, or nothing when `out` was set. They live beside the records so
// that the generic readers of json/read.h find them.
std::optional<std::string> read_json(const Json& v, Point& out);
std::optional<std::string> read_json(const Json& v, MarkupData& out);
std::optional<std::string> read_json(const Json& v, LegendItem& out);
std::optional<std::string> read_json(const Json& v, Size& out);
std::optional<std::string> read_json(const Json& v, LegendData& out);
std::optional<std::string> read_json(const Json& v, MarkupsByKey& out);

}  // namespace kv::commands
