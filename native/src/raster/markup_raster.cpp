#include "raster/markup_raster.h"

#include <cairo.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "export/markup_props.h"
#include "protocol/float_text.h"
#include "raster/parse_color.h"
#include "raster/stamp_encoder.h"
#include "raster/stamp_strips.h"

namespace kv {

namespace {

using commands::MarkupData;
using commands::Point;
using Path = std::vector<Point>;

constexpr double kDefaultFillAlpha = 102.0 / 255.0;
constexpr double kPi = 3.14159265358979323846;

// floor(c * 255) within 0..255, over 255; NaN and negatives give 0. The small allowance keeps a
// channel read as n / 255 at n.
double quantise(double c) {
  if (!(c > 0)) return 0;
  return std::min(std::floor(c * 255 + 1e-4), 255.0) / 255.0;
}

struct Style {
  double r, g, b;
  std::optional<double> opacity;  // quantised; absent when none was given
  double width;
};

}  // namespace

double stroke_width(const Json& props) {
  // The canvas reads the width under these keys, in this order.
  for (const char* key : {"lineThickness", "lineWidth", "thickness"})
    if (auto w = prop_number(props, key)) return *w;
  return 2;
}

namespace {

Style style_of(const Json& props) {
  const std::string* text = prop_text(props, "color");
  const Rgb c = parse_color(text ? *text : "#ff0000");
  std::optional<double> opacity;
  if (prop(props, "alpha"))
    opacity = prop_number(props, "alpha");
  else
    opacity = prop_number(props, "opacity");
  if (opacity) opacity = quantise(*opacity);
  return {quantise(c.r), quantise(c.g), quantise(c.b), opacity, stroke_width(props)};
}

void set_paint(cairo_t* cr, const Style& s, double alpha) { cairo_set_source_rgba(cr, s.r, s.g, s.b, alpha); }

void ring(cairo_t* cr, const Path& p) {
  cairo_move_to(cr, p[0].x, p[0].y);
  for (size_t i = 1; i < p.size(); i++) cairo_line_to(cr, p[i].x, p[i].y);
  cairo_close_path(cr);
}

void polyline(cairo_t* cr, const Path& p) {
  cairo_move_to(cr, p[0].x, p[0].y);
  for (size_t i = 1; i < p.size(); i++) cairo_line_to(cr, p[i].x, p[i].y);
}

double signed_area(const Path& p) {
  double a = 0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
  return a / 2;
}

// A ring wound the given way (so that rings of one sign add up under the non-zero rule).
void ring_wound(cairo_t* cr, const Path& p, bool positive) {
  if ((signed_area(p) >= 0) == positive) return ring(cr, p);
  Path reversed(p.rbegin(), p.rend());
  ring(cr, reversed);
}

// Whether a cut-out starting at q belongs to the ring: inside it or on its boundary. Snapping puts
// a cut-out's first point on a shell's corner, where the even-odd test alone may say outside.
bool inside(const Path& ring, Point q) {
  constexpr double kOnRing = 1e-3;  // world units; the coordinates are 32-bit floats
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double ax = ring[j].x, ay = ring[j].y, dx = ring[i].x - ax, dy = ring[i].y - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((q.x - ax) * dx + (q.y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    if (std::hypot(q.x - (ax + t * dx), q.y - (ay + t * dy)) <= kOnRing) return true;
  }
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point a = ring[i], b = ring[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Shells are path 0 and every path not listed in "holeIndices"; each listed path (other than 0)
// with at least 3 points is cut out of the shells holding its first point, whatever its winding.
struct AreaRings {
  std::vector<const Path*> shells;
  std::vector<std::vector<const Path*>> holes;  // per shell
};

AreaRings area_rings(const MarkupData& m) {
  std::vector<bool> is_hole(m.paths.size(), false);
  if (const Json* list = prop(m.properties, "holeIndices"); list && list->is_array()) {
    for (const Json& v : *list) {
      if (!v.is_number_integer() && !v.is_number_unsigned()) continue;
      const int64_t i = v.get<int64_t>();
      if (i > 0 && static_cast<size_t>(i) < m.paths.size()) is_hole[static_cast<size_t>(i)] = true;
    }
  }
  AreaRings out;
  for (size_t i = 0; i < m.paths.size(); i++)
    if (!is_hole[i] && m.paths[i].size() >= 3) out.shells.push_back(&m.paths[i]);
  out.holes.resize(out.shells.size());
  for (size_t i = 0; i < m.paths.size(); i++) {
    if (!is_hole[i] || m.paths[i].size() < 3) continue;
    for (size_t s = 0; s < out.shells.size(); s++)
      if (inside(*out.shells[s], m.paths[i][0])) out.holes[s].push_back(&m.paths[i]);
  }
  return out;
}

void fill_area(cairo_t* cr, const AreaRings& rings, const Style& s, double alpha) {
  const bool any_hole = std::any_of(rings.holes.begin(), rings.holes.end(), [](auto& h) { return !h.empty(); });
  cairo_new_path(cr);
  if (!any_hole) {
    for (const Path* shell : rings.shells) ring_wound(cr, *shell, true);
    set_paint(cr, s, alpha);
    cairo_fill(cr);
    return;
  }
  // Union of (shell minus its holes), drawn opaque into a group the size of the shells, then
  // laid down once at the fill opacity.
  cairo_save(cr);
  for (const Path* shell : rings.shells) ring_wound(cr, *shell, true);
  cairo_clip(cr);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_push_group(cr);
  for (size_t i = 0; i < rings.shells.size(); i++) {
    cairo_save(cr);
    for (const Path* hole : rings.holes[i]) {
      cairo_rectangle(cr, cx0 - 1, cy0 - 1, cx1 - cx0 + 2, cy1 - cy0 + 2);
      ring(cr, *hole);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_clip(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    ring(cr, *rings.shells[i]);
    set_paint(cr, s, 1);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void draw_area(cairo_t* cr, const MarkupData& m, const Style& s, bool outline) {
  const AreaRings rings = area_rings(m);
  fill_area(cr, rings, s, s.opacity.value_or(kDefaultFillAlpha));
  if (!outline) return;
  cairo_new_path(cr);
  for (const Path& p : m.paths)
    if (p.size() >= 3) ring(cr, p);
  set_paint(cr, s, 1);
  cairo_set_line_width(cr, s.width);
  cairo_stroke(cr);
}

void draw_lines(cairo_t* cr, const MarkupData& m, const Style& s, bool arrows) {
  set_paint(cr, s, s.opacity.value_or(1));
  cairo_set_line_width(cr, s.width);
  for (const Path& p : m.paths) {
    if (p.empty()) continue;
    cairo_new_path(cr);
    polyline(cr, p);
    cairo_stroke(cr);
    if (!arrows || p.size() < 2) continue;
    const Point first = p.front(), last = p.back();
    const double a = std::atan2(double(last.y) - first.y, double(last.x) - first.x);
    for (double turn : {-kPi / 6, kPi / 6}) {
      cairo_move_to(cr, first.x, first.y);
      cairo_line_to(cr, first.x + 10 * std::cos(a + turn), first.y + 10 * std::sin(a + turn));
      cairo_stroke(cr);
    }
  }
}

std::string optional_text(const std::optional<double>& v) {
  return v ? "Some(" + shortest_double_text(*v) + ")" : "None";
}

void symbol(cairo_t* cr, double x, double y, const std::string& shape, double r, std::optional<double> ew,
            std::optional<double> eh) {
  if (ew && eh) {
    const double hw = *ew / 2, hh = *eh / 2;
    if (shape == "triangle") {
      cairo_move_to(cr, x, y - hh);
      cairo_line_to(cr, x - hw, y + hh);
      cairo_line_to(cr, x + hw, y + hh);
      cairo_close_path(cr);
    } else if (shape == "square") {
      cairo_rectangle(cr, x - hw, y - hh, 2 * hw, 2 * hh);
    } else {
      const double k = 0.55228475;
      cairo_move_to(cr, x, y - hh);
      cairo_curve_to(cr, x + k * hw, y - hh, x + hw, y - k * hh, x + hw, y);
      cairo_curve_to(cr, x + hw, y + k * hh, x + k * hw, y + hh, x, y + hh);
      cairo_curve_to(cr, x - k * hw, y + hh, x - hw, y + k * hh, x - hw, y);
      cairo_curve_to(cr, x - hw, y - k * hh, x - k * hw, y - hh, x, y - hh);
      cairo_close_path(cr);
    }
    return;
  }
  if (shape == "square") {
    cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
  } else if (shape == "triangle") {
    const double f = r * std::sqrt(3.0);
    cairo_move_to(cr, x, y - f / 1.5);
    cairo_line_to(cr, x - r, y + f / 2);
    cairo_line_to(cr, x + r, y + f / 2);
    cairo_close_path(cr);
  } else {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_close_path(cr);
  }
}

struct CountStyle {
  std::string shape;
  double size;
  std::optional<double> export_w, export_h;
};

CountStyle count_style(const MarkupData& m) {
  const std::string* shape = prop_text(m.properties, "shape");
  return {shape ? *shape : "circle", prop_number(m.properties, "symbolSize").value_or(20),
          prop_number(m.properties, "exportWidth"), prop_number(m.properties, "exportHeight")};
}

void log_counts(const Markups& markups) {
  for (const MarkupData* m : markups) {
    if (m->type != "count") continue;
    const CountStyle c = count_style(*m);
    for (const Path& p : m->paths) {
      if (p.empty()) continue;
      std::printf("DEBUG COUNT: id=%s, shape=%s, size=%s, has_custom=%s, export_w=%s, export_h=%s\n", m->id.c_str(),
                  c.shape.c_str(), shortest_double_text(c.size).c_str(), c.export_w && c.export_h ? "true" : "false",
                  optional_text(c.export_w).c_str(), optional_text(c.export_h).c_str());
    }
  }
}

// World rows y0..y1 (a band being drawn, or a markup's reach), and whether they meet.
struct RowSpan {
  double y0, y1;
  bool meets(const RowSpan& o) const { return y1 >= o.y0 && y0 <= o.y1; }
};

// How far a count symbol and its outline reach from its point, generously.
double count_reach(const CountStyle& c, const Style& s) {
  return std::abs(s.width) + 12 +
         std::max({std::abs(c.size) * 1.2, std::abs(c.export_h.value_or(0)), std::abs(c.export_w.value_or(0))});
}

// Only the symbols that reach the rows: a count's points spread over the page, and a symbol
// outside the band costs its whole path and fill set-up for nothing.
void draw_count(cairo_t* cr, const MarkupData& m, const Style& s, const RowSpan& rows) {
  const CountStyle c = count_style(m);
  const double reach = count_reach(c, s);
  for (const Path& p : m.paths) {
    for (const Point& pt : p) {
      if (!rows.meets({pt.y - reach, pt.y + reach})) continue;
      cairo_new_path(cr);
      symbol(cr, pt.x, pt.y, c.shape, c.size, c.export_w, c.export_h);
      set_paint(cr, s, s.opacity.value_or(1));
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
}

void draw_markup(cairo_t* cr, const MarkupData& m, const RowSpan& rows) {
  const Style s = style_of(m.properties);
  if (m.type == "area")
    draw_area(cr, m, s, true);
  else if (m.type == "highlight")
    draw_area(cr, m, s, false);
  else if (m.type == "linear" || m.type == "segment" || m.type == "draw")
    draw_lines(cr, m, s, false);
  else if (m.type == "note")
    draw_lines(cr, m, s, true);
  else if (m.type == "count")
    draw_count(cr, m, s, rows);
}

// The rows (world y) a markup can touch: its points widened by its stroke, note arrows and count
// symbols, generously.
RowSpan row_span(const MarkupData& m) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Path& p : m.paths)
    for (const Point& pt : p) {
      lo = std::min(lo, double(pt.y));
      hi = std::max(hi, double(pt.y));
    }
  const Style s = style_of(m.properties);
  const double pad = m.type == "count" ? count_reach(count_style(m), s) : std::abs(s.width) + 12;
  return {lo - pad, hi + pad};
}

struct Context {
  cairo_t* cr;
  ~Context() { cairo_destroy(cr); }
};

}  // namespace

void log_stamp_drawing(const StampCanvas& canvas, const Markups& markups) {
  std::printf("Rasteriser transform: scale then translate\n  Translate: dx=%s, dy=%s\n",
              shortest_double_text(-canvas.x0).c_str(), shortest_double_text(-canvas.y0).c_str());
  std::printf("  Test origin mapping (v_rect.x0, y0) -> (x=%s, y=%s)\n",
              shortest_double_text((canvas.x0 - canvas.x0) * canvas.scale_x).c_str(),
              shortest_double_text((canvas.y0 - canvas.y0) * canvas.scale_y).c_str());
  log_counts(markups);
}

void StampImage::Release::operator()(_cairo_surface* s) const { cairo_surface_destroy(s); }

int StampImage::width() const { return cairo_image_surface_get_width(surface_.get()); }
int StampImage::height() const { return cairo_image_surface_get_height(surface_.get()); }

Rgba8 StampImage::pixel(int x, int y) const {
  cairo_surface_flush(surface_.get());
  const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                             static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get());
  uint32_t v;
  std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
  const int a = int(v >> 24);
  auto straight = [a](uint32_t c) { return a == 0 ? 0 : int((c * 255 + a / 2) / a); };
  return {straight((v >> 16) & 0xff), straight((v >> 8) & 0xff), straight(v & 0xff), a};
}

namespace {

// Rows strip.y0..strip.y1 of the canvas drawn into `rows` (the first of them, rows `stride`
// bytes apart), which start transparent: only markups that can reach them are drawn.
cairo_status_t draw_strip(unsigned char* rows, int stride, const StampCanvas& canvas, StampStrip strip,
                          const Markups& markups, const std::vector<RowSpan>& spans) {
  cairo_surface_t* view = cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, static_cast<int>(canvas.width),
                                                              strip.y1 - strip.y0, stride);
  Context c{cairo_create(view)};
  cairo_t* cr = c.cr;
  cairo_translate(cr, 0, -strip.y0);
  cairo_scale(cr, canvas.scale_x, canvas.scale_y);
  cairo_translate(cr, -canvas.x0, -canvas.y0);
  cairo_set_miter_limit(cr, 4);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const RowSpan band{canvas.y0 + strip.y0 / canvas.scale_y, canvas.y0 + strip.y1 / canvas.scale_y};
  for (size_t k = 0; k < markups.size(); k++)
    if (spans[k].meets(band)) draw_markup(cr, *markups[k], band);
  cairo_surface_flush(view);
  const cairo_status_t status = cairo_status(cr);
  cairo_surface_destroy(view);
  return status;
}

std::vector<RowSpan> row_spans(const Markups& markups) {
  std::vector<RowSpan> spans;
  spans.reserve(markups.size());
  for (const MarkupData* m : markups) spans.push_back(row_span(*m));
  return spans;
}

Unexpected<std::string> draw_failed(cairo_status_t status) {
  return unexpected("Failed to draw the stamp: " + std::string(cairo_status_to_string(status)));
}

// Rows drawn at a time by draw_deflated_stamp: small enough to stay in a core's own cache
// between drawing and compressing (a letter page's 128 rows are under 1 MB; twice that measured
// 5% more work with every core busy), while setting markups up again per band stays cheap.
constexpr int kBandRows = 128;

}  // namespace

Expected<StampImage, std::string> render_markups(const StampCanvas& canvas, const Markups& markups) {
  StampImage image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(canvas.width),
                                              static_cast<int>(canvas.height)));
  cairo_surface_t* surface = image.surface();
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return unexpected("Failed to create the stamp canvas: " +
                      std::string(cairo_status_to_string(cairo_surface_status(surface))));
  // Strips of rows are drawn on parallel workers, each through its own view of the pixels.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto strips = stamp_strips(static_cast<int>(canvas.height), 1);
  const auto spans = row_spans(markups);
  std::vector<cairo_status_t> status(strips.size(), CAIRO_STATUS_SUCCESS);
  tbb::parallel_for(size_t{0}, strips.size(), [&](size_t i) {
    status[i] = draw_strip(data + static_cast<size_t>(strips[i].y0) * stride, stride, canvas, strips[i], markups, spans);
  });
  cairo_surface_mark_dirty(surface);
  for (cairo_status_t st : status)
    if (st != CAIRO_STATUS_SUCCESS) return draw_failed(st);
  return image;
}

Expected<DeflatedStamp, std::string> draw_deflated_stamp(const StampCanvas& canvas, const Markups& markups,
                                                         std::vector<unsigned char>& rows, DeflatedStamp reuse) {
  const int w = static_cast<int>(canvas.width), h = static_cast<int>(canvas.height);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, std::max(w, 1));
  if (w < 0 || h < 0 || stride < 0) return unexpected(std::string("Failed to create the stamp canvas: invalid size"));
  try {
    StampEncoder encoder(canvas.width, canvas.height, std::move(reuse));
    const auto spans = row_spans(markups);
    const int band = std::min(h, kBandRows);
    rows.resize(static_cast<size_t>(stride) * static_cast<size_t>(band));
    for (int y = 0; y < h; y += band) {
      const StampStrip strip{y, std::min(h, y + band)};
      std::fill(rows.begin(), rows.end(), 0);
      if (const cairo_status_t st = draw_strip(rows.data(), stride, canvas, strip, markups, spans);
          st != CAIRO_STATUS_SUCCESS)
        return draw_failed(st);
      encoder.add_rows(rows.data(), stride, strip.y1 - strip.y0);
    }
    return encoder.finish();
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
}

}  // namespace kv
