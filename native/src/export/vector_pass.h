// What the export draws over a page's stamp as vector graphics and text: legend boxes, area
// labels and note texts. Worked out as a list of drawing operations first, then replayed onto
// the page's overlay, so the layout is plain arithmetic.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/rgb.h"
#include "pdf/mupdf_overlay.h"
#include "raster/markup_raster.h"

namespace kv {

// Page space in points.
struct RectOp {
  bool fill;
  float x, y, w, h;
  float line_width;  // strokes only
  Rgb colour;
  float alpha;
};

// Opaque text with its baseline starting at (x, y).
struct TextOp {
  std::string text;
  float x, y, size;
  Rgb ink;
};

using VectorOp = std::variant<RectOp, TextOp>;

// Width in points of a text at a size.
using MeasureText = std::function<float(const std::string& text, float size)>;

// For each markup in order: a "legend" its box, an "area" its labels (when include_area_labels),
// a "note" its text.
std::vector<VectorOp> vector_ops(const Markups& markups, bool include_area_labels, const MeasureText& measure);

// Draws the operations in order; drawing failures are ignored, and operations at positions that
// are not finite are left out.
void draw_vector_ops(MuPdfOverlay& overlay, const std::vector<VectorOp>& ops);

}  // namespace kv
