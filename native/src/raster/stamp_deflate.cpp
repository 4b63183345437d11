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

// The straight colour and alpha of one premultiplied pixel.
inline void straight_pixel(uint32_t v, uint8_t* c, uint8_t* a, const StraightTable& table) {
  const uint32_t alpha = v >> 24;
  *a = static_cast<uint8_t>(alpha);
  if (alpha == 255) {
    c[0] = static_cast<uint8_t>(v >> 16);
    c[1] = static_cast<uint8_t>(v >> 8);
    c[2] = static_cast<uint8_t>(v);
  } else {
    const auto& row = table[alpha];  // row 0 maps everything to 0
    c[0] = row[(v >> 16) & 0xff];
    c[1] = row[(v >> 8) & 0xff];
    c[2] = row[v & 0xff];
  }
}

// One canvas row "Up"-filtered into `up` (colour) and `aup` (alpha), given the row above
// (`above`, null for the first row, which is filtered against zeros). `rgb` and `alpha` hold the
// straight bytes of the row above and become those of this row: only pixels that differ from the
// pixel above are converted, the others filter to zero.
void filter_row(const uint32_t* line, const uint32_t* above, int w, uint8_t* rgb, uint8_t* alpha, uint8_t* up,
                uint8_t* aup, const StraightTable& table) {
  std::memset(up, 0, static_cast<size_t>(w) * 3);
  std::memset(aup, 0, static_cast<size_t>(w));
  int x = 0;
  auto one = [&](int i) {
    uint8_t c[3], a;
    straight_pixel(line[i], c, &a, table);
    uint8_t* old = rgb + static_cast<size_t>(i) * 3;
    uint8_t* u = up + static_cast<size_t>(i) * 3;
    for (int k = 0; k < 3; k++) {
      u[k] = static_cast<uint8_t>(c[k] - old[k]);
      old[k] = c[k];
    }
    aup[i] = static_cast<uint8_t>(a - alpha[i]);
    alpha[i] = a;
  };
  for (; x + 2 <= w; x += 2) {
    uint64_t now, before = 0;
    std::memcpy(&now, line + x, 8);
    if (above) std::memcpy(&before, above + x, 8);
    if (now == before) continue;
    one(x);
    one(x + 1);
  }
  for (; x < w; x++)
    if (line[x] != (above ? above[x] : 0)) one(x);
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
// above, straight into the two encoders.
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
    std::vector<uint8_t> rows(2 * (cw + aw), 0);
    uint8_t *straight = rows.data(), *straight_alpha = straight + cw, *up = straight_alpha + aw, *aup = up + cw;
    // About what stamps compress to, so that the streams rarely grow (memory not written to costs
    // nothing).
    out.rgb.reserve((cw + 1) * h / 8);
    out.alpha.reserve((aw + 1) * h / 4);
    RunDeflater rgb(out.rgb), alpha(out.alpha);
    const uint8_t filter = 2;
    for (int y = 0; y < h; y++) {
      const auto* line = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      const auto* above = y > 0 ? reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y - 1) * stride) : nullptr;
      rgb.write(&filter, 1);
      alpha.write(&filter, 1);
      if (above && std::memcmp(line, above, aw * 4) == 0) {
        rgb.write_repeat(0, cw);
        alpha.write_repeat(0, aw);
        continue;
      }
      filter_row(line, above, w, straight, straight_alpha, up, aup, table);
      rgb.write(up, cw);
      alpha.write(aup, aw);
    }
    rgb.finish();
    alpha.finish();
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
  return out;
}

}  // namespace kv
