// Pixels of a rendered page, for tests that check what a written PDF shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "pdf/mupdf_doc.h"

namespace kv::test {

struct Rgb8 {
  int r, g, b;
};

struct PagePixels {
  RgbaPixmap pixmap;
  Rgb8 at(int x, int y) const {
    const uint8_t* p = pixmap.data.data() + static_cast<size_t>(y) * pixmap.stride + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2]};
  }
};

// The page at `zoom` (1: one pixel per point), or nothing when it does not render.
inline std::optional<PagePixels> render_page(MuPdfDoc& doc, int32_t page, float zoom = 1) {
  auto r = doc.render_page_rgba(page, zoom);
  if (!r) return std::nullopt;
  return PagePixels{std::move(*r)};
}

inline std::ostream& operator<<(std::ostream& os, Rgb8 c) { return os << c.r << " " << c.g << " " << c.b; }

inline bool near(Rgb8 a, Rgb8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace kv::test
