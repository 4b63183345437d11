// Where a page's stamp goes: the rectangle around its markups, and its pixel size.
#pragma once

#include <optional>

#include "raster/markup_raster.h"

namespace kv {

// World units (3 per point, top-left origin).
struct WorldRect {
  double x0, y0, x1, y1;
  bool operator==(const WorldRect&) const = default;
};

// The points' bounds, widened by count symbols, plus a margin of 10 more than the larger of the
// symbol extent and half the widest stroke.
struct StampBounds {
  WorldRect points;    // the plain bounds of every point
  WorldRect expanded;  // the stamp rectangle
};

// Nothing when the markups hold no point at all.
std::optional<StampBounds> stamp_bounds(const Markups& markups);

// Largest stamp drawn at one pixel per world unit: cairo's side limit and a memory budget.
constexpr double kMaxStampSide = 32767;
constexpr double kMaxStampPixels = 120'000'000;

// One pixel per world unit (sides rounded up), or, for a rectangle beyond the limits, the
// largest reduced scale that fits, with the drawing scale equal to pixel size over rectangle
// size so the stamp still covers exactly the rectangle. A rectangle that is not finite (a point
// beyond the 32-bit float range) gets a canvas of 0 x 0: no stamp.
StampCanvas stamp_canvas(const WorldRect& rect);

}  // namespace kv
