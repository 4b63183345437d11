#include "export/vector_pass.h"

#include <algorithm>
#include <cmath>

#include "export/markup_props.h"
#include "raster/parse_color.h"

namespace kv {

namespace {

using commands::MarkupData;

constexpr Rgb kBlack{0, 0, 0};
constexpr float kLabelSize = 10;

Rgb colour_prop(const Json& props, const char* key, const char* fallback) {
  const std::string* text = prop_text(props, key);
  return parse_color(text ? *text : fallback);
}

// "items" read as a whole; anything short of a list of well-formed items is no item at all.
std::vector<commands::LegendItem> legend_items(const Json& props) {
  std::vector<commands::LegendItem> items;
  const Json* v = prop(props, "items");
  if (!v || read_json(*v, items)) return {};
  return items;
}

float f(double v) { return static_cast<float>(v); }

// The legend's base measures are scaled by 0.85 (10 -> 8.5 and so on).
void legend_box(const MarkupData& m, const MeasureText& measure, std::vector<VectorOp>& ops) {
  if (m.paths.empty() || m.paths[0].size() < 3) return;
  const auto& a = m.paths[0][0];
  const auto& c = m.paths[0][2];
  const Json& props = m.properties;
  const auto items = legend_items(props);
  const Rgb background = colour_prop(props, "backgroundColor", "#ffff00");
  const double alpha = std::clamp(prop_number(props, "alpha").value_or(0.9), 0.1, 1.0);
  const Rgb ink = colour_prop(props, "color", "#000000");
  const double font = std::clamp(prop_number(props, "fontSize").value_or(12), 8.0, 36.0);
  const bool show_title = prop_bool(props, "showTitle").value_or(true);
  const std::string* title_text = prop_text(props, "title");
  const std::string title = title_text ? *title_text : "Legend";

  const double t = 0.85 * font;
  const double header = show_title ? t + 8.5 + 0.85 * std::max(0.65 * font, 8.0) : 8.5;
  const double row = 0.85 * std::max(font + 6, 15.0);
  const double swatch = 0.85 * std::min(std::max(font, 10.0), 18.0);
  double name_w = 68, qty_w = 34;
  std::vector<double> qty_widths;
  for (const auto& item : items) {
    name_w = std::max<double>(name_w, measure(item.name, f(t)));
    qty_widths.push_back(measure(item.quantity, f(t)));
    qty_w = std::max(qty_w, qty_widths.back());
  }
  const double left = a.x / 3.0, top = a.y / 3.0;
  const double width = std::max((c.x - a.x) / 3.0, 8.5 + swatch + 6.8 + name_w + 12.75 + qty_w + 8.5);
  const double height = std::max((c.y - a.y) / 3.0, header + static_cast<double>(items.size()) * row + 8.5);

  ops.push_back(RectOp{true, f(left), f(top), f(width), f(height), 0, background, f(alpha)});
  ops.push_back(RectOp{false, f(left), f(top), f(width), f(height), 0.425f, ink, 0.6f});
  if (show_title) {
    ops.push_back(TextOp{title, f(left + 8.5), f(top + 8.5 + 0.8 * t), f(t), ink});
    ops.push_back(RectOp{true, f(left), f(top + header), f(width), 0.2125f, 0, ink, 0.25f});
  }
  for (size_t k = 0; k < items.size(); k++) {
    const double y = top + header + static_cast<double>(k) * row, baseline = y + t;
    const double sx = left + 8.5, sy = y + (row - swatch) / 2;
    ops.push_back(RectOp{true, f(sx), f(sy), f(swatch), f(swatch), 0, parse_color(items[k].color), 1});
    ops.push_back(RectOp{false, f(sx), f(sy), f(swatch), f(swatch), 0.255f, ink, 0.6f});
    ops.push_back(TextOp{items[k].name, f(left + 8.5 + swatch + 6.8), f(baseline), f(t), ink});
    ops.push_back(TextOp{items[k].quantity, f(left + width - 8.5 - qty_widths[k]), f(baseline), f(t), ink});
    if (k + 1 < items.size())
      ops.push_back(RectOp{true, f(left + 8.5), f(y + row), f(width - 17), 0.2125f, 0, ink, 0.22f});
  }
}

void area_labels(const MarkupData& m, std::vector<VectorOp>& ops) {
  const Json* labels = prop(m.properties, "exportLabels");
  if (!labels || !labels->is_array()) return;
  for (const Json& label : *labels) {
    const std::string* text = prop_text(label, "text");
    const Json* pos = prop(label, "pos");
    if (!pos) continue;
    const double x = prop_number(*pos, "x").value_or(0), y = prop_number(*pos, "y").value_or(0);
    ops.push_back(TextOp{text ? *text : "", f(x / 3), f(y / 3), kLabelSize, kBlack});
  }
}

// 5 points beyond the anchor (the last point), away from the tip (the first).
void note_text(const MarkupData& m, std::vector<VectorOp>& ops) {
  const std::string* text = prop_text(m.properties, "text");
  if (!text || m.paths.empty() || m.paths[0].empty()) return;
  const auto& tip = m.paths[0].front();
  const auto& anchor = m.paths[0].back();
  const double a = std::atan2(double(anchor.y) - tip.y, double(anchor.x) - tip.x);
  ops.push_back(
      TextOp{*text, f(anchor.x / 3.0 + 5 * std::cos(a)), f(anchor.y / 3.0 + 5 * std::sin(a)), kLabelSize, kBlack});
}

bool finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Operations placed beyond the float range are left out rather than written as "inf".
struct Replay {
  MuPdfOverlay& overlay;
  void operator()(const RectOp& r) const {
    if (finite({r.x, r.y, r.w, r.h}))
      (void)overlay.draw_rect(r.fill, r.x, r.y, r.w, r.h, r.line_width, r.colour, r.alpha);
  }
  void operator()(const TextOp& t) const {
    if (finite({t.x, t.y})) overlay.draw_text(t.text, t.x, t.y, t.size, t.ink);
  }
};

}  // namespace

std::vector<VectorOp> vector_ops(const Markups& markups, bool include_area_labels, const MeasureText& measure) {
  std::vector<VectorOp> ops;
  for (const MarkupData* m : markups) {
    if (m->type == "legend")
      legend_box(*m, measure, ops);
    else if (m->type == "area" && include_area_labels)
      area_labels(*m, ops);
    else if (m->type == "note")
      note_text(*m, ops);
  }
  return ops;
}

void draw_vector_ops(MuPdfOverlay& overlay, const std::vector<VectorOp>& ops) {
  for (const auto& op : ops) std::visit(Replay{overlay}, op);
}

}  // namespace kv
