#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "raster/markup_raster.h"
#include "raster/stamp_encoder.h"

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

// A straight channel c at alpha a premultiplied, rounded to nearest.
inline uint32_t premultiplied(uint32_t c, uint32_t a) {
  const uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// The straight colour and alpha of one premultiplied pixel into `c`, which holds the colour
// stored above it. Below full opacity several straight values premultiply to the same pixel:
// where the one above is among them it stays, so the row filters to zeros there (an antialiased
// edge of one colour stores that colour rather than rounding noise around it).
inline void straight_pixel(uint32_t v, uint8_t* c, uint8_t* a, const StraightTable& table) {
  const uint32_t alpha = v >> 24;
  *a = static_cast<uint8_t>(alpha);
  if (alpha == 255) {
    c[0] = static_cast<uint8_t>(v >> 16);
    c[1] = static_cast<uint8_t>(v >> 8);
    c[2] = static_cast<uint8_t>(v);
    return;
  }
  const auto& row = table[alpha];
  for (int k = 0; k < 3; k++) {
    const uint32_t p = (v >> (16 - 8 * k)) & 0xff;
    if (premultiplied(c[k], alpha) != p) c[k] = row[p];
  }
}

// The first pixel from x on that differs from the one above, or w: eight at a time while they
// all agree.
inline size_t first_change(const uint32_t* line, const uint32_t* above, size_t x, size_t w) {
  const auto word = [](const uint32_t* p) {  // two pixels, kept in a register
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  for (; x + 8 <= w; x += 8) {
    const uint64_t differ = (word(line + x) ^ word(above + x)) | (word(line + x + 2) ^ word(above + x + 2)) |
                            (word(line + x + 4) ^ word(above + x + 4)) | (word(line + x + 6) ^ word(above + x + 6));
    if (differ != 0) break;
  }
  while (x < w && line[x] == above[x]) x++;
  return x;
}

DeflatedStamp emptied(DeflatedStamp s) {
  s.rgb.clear();
  s.alpha.clear();
  return s;
}

}  // namespace

StampEncoder::StampEncoder(uint32_t width, uint32_t height, DeflatedStamp reuse)
    : out_(emptied(std::move(reuse))), rgb_(out_.rgb), alpha_(out_.alpha) {
  out_.width = width;
  out_.height = height;
  const size_t w = width;
  straight_.assign(w * 3, 0);
  up_.resize(w * 3);
  alpha_up_.resize(w);
  last_.assign(w, 0);
  // About what stamps compress to, so that the streams rarely grow (memory not written to costs
  // nothing).
  out_.rgb.reserve((w * 3 + 1) * height / 8);
  out_.alpha.reserve((w + 1) * height / 4);
}

// Spans of pixels equal to the pixel above filter to zeros and go to the encoders as runs; only
// the spans between them are converted. straight_ holds the colour stored for the row above and
// becomes this row's: a fully transparent pixel stores the colour above it (black in the first
// row), which the soft mask hides, so only the alpha stream carries a markup's outline.
void StampEncoder::add_row(const uint32_t* line, const uint32_t* above) {
  const uint8_t filter = 2;
  const size_t w = out_.width;
  rgb_.write(&filter, 1);
  alpha_.write(&filter, 1);
  const StraightTable& table = straight_table();
  // In locals: the stores of bytes below would otherwise make the compiler reload the members.
  uint8_t* const straight = straight_.data();
  uint8_t* const up = up_.data();
  uint8_t* const alpha_up = alpha_up_.data();
  size_t x = 0;
  while (x < w) {
    const size_t start = x;
    x = first_change(line, above, x, w);
    if (x > start) {
      rgb_.write_repeat(0, (x - start) * 3);
      alpha_.write_repeat(0, x - start);
    }
    if (x == w) break;
    // Up to two pixels in a row that equal the ones above: a single one costs less in the span.
    const size_t from = x++;
    while (x < w && !(line[x] == above[x] && (x + 1 == w || line[x + 1] == above[x + 1]))) x++;
    uint8_t colour_changed = 0;
    for (size_t i = from; i < x; i++) {
      uint8_t c[3], a;
      uint8_t* old = straight + i * 3;
      uint8_t* u = up + (i - from) * 3;
      if (line[i] >> 24 == 0) {
        // Unseen under the soft mask: the colour above carries on, so the row filters to zeros.
        a = 0;
        u[0] = u[1] = u[2] = 0;
      } else {
        std::memcpy(c, old, 3);
        straight_pixel(line[i], c, &a, table);
        for (int k = 0; k < 3; k++) {
          u[k] = static_cast<uint8_t>(c[k] - old[k]);
          colour_changed |= u[k];
          old[k] = c[k];
        }
      }
      alpha_up[i - from] = static_cast<uint8_t>(a - (above[i] >> 24));
    }
    // Edges of one colour over that colour change only the alpha.
    if (colour_changed)
      rgb_.write(up, (x - from) * 3);
    else
      rgb_.write_repeat(0, (x - from) * 3);
    alpha_.write(alpha_up, x - from);
  }
}

void StampEncoder::add_rows(const unsigned char* rows, int stride, int count) {
  if (out_.width == 0 || count <= 0) return;
  for (int y = 0; y < count; y++) {
    const auto* line = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * stride);
    // The first row is filtered against zeros, as if a transparent row were above it.
    const uint32_t* above =
        y > 0 ? reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y - 1) * stride) : last_.data();
    add_row(line, above);
  }
  std::memcpy(last_.data(), rows + static_cast<size_t>(count - 1) * stride, static_cast<size_t>(out_.width) * 4);
}

DeflatedStamp StampEncoder::finish() {
  if (out_.width == 0 || out_.height == 0) {
    out_.rgb.clear();
    out_.alpha.clear();
    return std::move(out_);
  }
  rgb_.finish();
  alpha_.finish();
  return std::move(out_);
}

Expected<DeflatedStamp, std::string> deflate_stamp(const StampImage& image) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  try {
    StampEncoder encoder(static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()));
    encoder.add_rows(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), image.height());
    return encoder.finish();
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
}

}  // namespace kv
