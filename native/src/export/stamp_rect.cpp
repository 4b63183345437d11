#include "export/stamp_rect.h"

#include <algorithm>
#include <cmath>

#include "export/markup_props.h"

namespace kv {

namespace {

double side_pixels(double extent) { return extent > 0 ? std::ceil(extent) : 0; }

}  // namespace

std::optional<StampBounds> stamp_bounds(const Markups& markups) {
  bool any = false;
  WorldRect pts{INFINITY, INFINITY, -INFINITY, -INFINITY};
  WorldRect all = pts;
  auto add = [](WorldRect& r, double x, double y) {
    r.x0 = std::min(r.x0, x);
    r.y0 = std::min(r.y0, y);
    r.x1 = std::max(r.x1, x);
    r.y1 = std::max(r.y1, y);
  };
  double extent = 10;
  for (const auto* m : markups) {
    // A stroke reaches half its width past its points (round caps and joins included).
    extent = std::max(extent, std::abs(stroke_width(m->properties)) * 0.5);
    const bool count = m->type == "count";
    double hw = 0, hh = 0;
    if (count) {
      const double size = prop_number(m->properties, "symbolSize").value_or(20);
      const auto ew = prop_number(m->properties, "exportWidth"), eh = prop_number(m->properties, "exportHeight");
      hw = ew ? *ew * 0.5 : size;
      hh = eh ? *eh * 0.5 : size;
      extent = std::max({extent, hw, hh});
    }
    for (const auto& path : m->paths) {
      for (const auto& p : path) {
        any = true;
        add(pts, p.x, p.y);
        add(all, p.x, p.y);
        if (!count) continue;
        add(all, p.x - hw, p.y - hh);
        add(all, p.x + hw, p.y + hh);
      }
    }
  }
  if (!any) return std::nullopt;
  const double m = extent + 10;
  return StampBounds{pts, {all.x0 - m, all.y0 - m, all.x1 + m, all.y1 + m}};
}

StampCanvas stamp_canvas(const WorldRect& rect) {
  const double w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  double pw = side_pixels(w), ph = side_pixels(h);
  StampCanvas c{0, 0, rect.x0, rect.y0, 1, 1};
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(rect.x0) || !std::isfinite(rect.y0)) return c;
  if (pw > kMaxStampSide || ph > kMaxStampSide || pw * ph > kMaxStampPixels) {
    const double k = std::min({kMaxStampSide / w, kMaxStampSide / h, std::sqrt(kMaxStampPixels / (w * h))});
    pw = std::clamp(std::floor(w * k), 1.0, kMaxStampSide);
    ph = std::clamp(std::floor(h * k), 1.0, kMaxStampSide);
    c.scale_x = pw / w;
    c.scale_y = ph / h;
  }
  c.width = static_cast<uint32_t>(pw);
  c.height = static_cast<uint32_t>(ph);
  return c;
}

}  // namespace kv
