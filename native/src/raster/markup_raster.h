// The markup rasteriser: the shapes of one exported page's markups drawn into one transparent
// image (the stamp), compressed the way a PDF stores images. Legends and texts are not drawn here
// (they stay vector).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/expected.h"
#include "export/export_payload.h"

struct _cairo_surface;

namespace kv {

// The stamp's pixels and how world units land on them: pixel (px, py) covers the world point
// (x0 + px / scale_x, y0 + py / scale_y). Scale 1 is one pixel per world unit.
struct StampCanvas {
  uint32_t width = 0;
  uint32_t height = 0;
  double x0 = 0;
  double y0 = 0;
  double scale_x = 1;
  double scale_y = 1;
};

struct Rgba8 {
  int r, g, b, a;
};

// A drawn stamp; owns its pixels.
class StampImage {
 public:
  struct Release {
    void operator()(_cairo_surface* s) const;
  };
  explicit StampImage(_cairo_surface* surface) : surface_(surface) {}
  int width() const;
  int height() const;
  // Straight (not premultiplied) colour of one pixel; the caller keeps x, y in range.
  Rgba8 pixel(int x, int y) const;
  _cairo_surface* surface() const { return surface_.get(); }

 private:
  std::unique_ptr<_cairo_surface, Release> surface_;
};

using Markups = std::vector<const commands::MarkupData*>;

// The stroke width in world units the stamp draws a markup's lines with.
double stroke_width(const Json& props);

// Draws `markups` in order (later over earlier) on a transparent canvas, strips of rows on
// parallel workers. Fails with a message when the canvas cannot be made (cairo stops at 32,767
// pixels a side). Never throws.
Expected<StampImage, std::string> render_markups(const StampCanvas& canvas, const Markups& markups);

// The rasteriser's log lines for drawing `markups` on `canvas` (its transform and every count),
// on standard output; kept apart from the drawing so that stamps drawn ahead on workers log in
// page order.
void log_stamp_drawing(const StampCanvas& canvas, const Markups& markups);

// The stamp as the PDF stores it: colour rows (R, G, B, not premultiplied) and alpha rows, each
// row led by the PNG "Up" filter byte and filtered against the row above, deflated. A fully
// transparent pixel, hidden by the alpha, stores the colour of the pixel above it (black in the
// first row); a semi-transparent one a straight colour that premultiplies to it (the colour above
// where that one does).
struct DeflatedStamp {
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alpha;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Fails with "Stamp compression failed: " and the reason. Never throws.
Expected<DeflatedStamp, std::string> deflate_stamp(const StampImage& image);

// What render_markups then deflate_stamp make, on this thread alone, a band of rows at a time
// in `rows` (resized as needed; reuse it from stamp to stamp: a fresh band per stamp leaves the
// heap fragmented): the whole canvas never exists, so stamps drawn side by side cost little
// memory. The streams are written into those of `reuse` (an earlier stamp done with), which
// saves allocating and touching fresh memory; they keep room to spare. Fails as those do. Never
// throws.
Expected<DeflatedStamp, std::string> draw_deflated_stamp(const StampCanvas& canvas, const Markups& markups,
                                                         std::vector<unsigned char>& rows, DeflatedStamp reuse = {});

}  // namespace kv
