#include <cairo.h>

#include <array>
#include <cstring>
#include <new>

#include "raster/markup_raster.h"
#include "raster/run_deflate.h"

namespace kv {

namespace {

// straight[a][c]: the premultiplied channel c at alpha a as a straight channel, rounded.
using StraightTable = std::array<std::array<uint8_t, 256>, 256>;

const StraightTable& straight_table() {
  static const StraightTable table = [] {
    StraightTable t{};
    for (uint32_t a = 1; a < 256; a++)
      for (uint32_t c = 0; c < 256; c++) t[a][c] = static_cast<uint8_t>(std::min<uint32_t>((c * 255 + a / 2) / a, 255));
    return t;
  }();
  return table;
}

// A canvas row as straight R, G, B and alpha bytes.
void straight_row(const uint32_t* px, int w, uint8_t* rgb, uint8_t* alpha, const StraightTable& table) {
  for (int x = 0; x < w; x++) {
    const uint32_t v = px[x], a = v >> 24;
    uint8_t* c = rgb + static_cast<size_t>(x) * 3;
    alpha[x] = static_cast<uint8_t>(a);
    if (a == 255) {
      c[0] = static_cast<uint8_t>(v >> 16);
      c[1] = static_cast<uint8_t>(v >> 8);
      c[2] = static_cast<uint8_t>(v);
    } else if (a == 0) {
      c[0] = c[1] = c[2] = 0;
    } else {
      const auto& row = table[a];
      c[0] = row[(v >> 16) & 0xff];
      c[1] = row[(v >> 8) & 0xff];
      c[2] = row[v & 0xff];
    }
  }
}

}  // namespace

unsigned char* StampScratch::canvas(size_t bytes) {
  if (bytes > size_) {
    // With room to grow, so that stamps of about one size share one block: each replacement of a
    // block this large raises malloc's threshold for mapping memory of its own, after which such
    // blocks come from the heap and stay there.
    const size_t grown = bytes + bytes / 4;
    data_.reset();
    data_.reset(new unsigned char[grown]);
    size_ = grown;
  }
  std::memset(data_.get(), 0, bytes);
  return data_.get();
}

// Row by row: straight colour and alpha, each row led by the "Up" filter byte and less the row
// above, straight into the two encoders. A row equal to the one above filters to zeros.
Expected<DeflatedStamp, std::string> deflate_stamp(const StampImage& image) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  const int w = image.width(), h = image.height(), stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  DeflatedStamp out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  if (w == 0 || h == 0) return out;
  try {
    const StraightTable& table = straight_table();
    const size_t cw = static_cast<size_t>(w) * 3, aw = static_cast<size_t>(w);
    std::vector<uint8_t> rows(3 * cw + 2 * aw, 0);
    uint8_t *row = rows.data(), *prev = row + cw, *arow = prev + cw, *aprev = arow + aw, *up = aprev + aw;
    RunDeflater rgb(out.rgb), alpha(out.alpha);
    const uint8_t filter = 2;
    for (int y = 0; y < h; y++) {
      const unsigned char* line = data + static_cast<size_t>(y) * stride;
      rgb.write(&filter, 1);
      alpha.write(&filter, 1);
      if (y > 0 && std::memcmp(line, line - stride, aw * 4) == 0) {
        rgb.write_repeat(0, cw);
        alpha.write_repeat(0, aw);
        continue;
      }
      straight_row(reinterpret_cast<const uint32_t*>(line), w, row, arow, table);
      for (size_t i = 0; i < cw; i++) up[i] = static_cast<uint8_t>(row[i] - prev[i]);
      rgb.write(up, cw);
      for (size_t i = 0; i < aw; i++) up[i] = static_cast<uint8_t>(arow[i] - aprev[i]);
      alpha.write(up, aw);
      std::swap(row, prev);
      std::swap(arow, aprev);
    }
    rgb.finish();
    alpha.finish();
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
  return out;
}

}  // namespace kv
