#include <cairo.h>
#include <libdeflate.h>

#include <array>
#include <cstring>
#include <new>

#include "raster/markup_raster.h"

namespace kv {

namespace {

// libdeflate's fastest level: higher levels made the stamps of the export benchmark a few percent
// smaller at several times the time.
constexpr int kStampLevel = 1;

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

// Row y of the canvas as straight R, G, B and alpha bytes.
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

// Each row led by the "Up" filter byte and less the row above. The colour rows are written over
// the canvas itself, behind the row being read (3w + 1 bytes a row against the canvas's 4w), so
// only the alpha rows need memory of their own.
void filter_rows(unsigned char* canvas, int stride, int w, int h, uint8_t* rgb_out, uint8_t* alpha_out) {
  const StraightTable& table = straight_table();
  const size_t cw = static_cast<size_t>(w) * 3, aw = static_cast<size_t>(w);
  std::vector<uint8_t> rows(2 * (cw + aw), 0);
  uint8_t *row = rows.data(), *prev = row + cw, *arow = prev + cw, *aprev = arow + aw;
  for (int y = 0; y < h; y++) {
    straight_row(reinterpret_cast<const uint32_t*>(canvas + static_cast<size_t>(y) * stride), w, row, arow, table);
    uint8_t* up = rgb_out + static_cast<size_t>(y) * (cw + 1);
    uint8_t* aup = alpha_out + static_cast<size_t>(y) * (aw + 1);
    up[0] = aup[0] = 2;
    for (size_t i = 0; i < cw; i++) up[i + 1] = static_cast<uint8_t>(row[i] - prev[i]);
    for (size_t i = 0; i < aw; i++) aup[i + 1] = static_cast<uint8_t>(arow[i] - aprev[i]);
    std::swap(row, prev);
    std::swap(arow, aprev);
  }
}

bool compress(StampScratch& scratch, const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
  libdeflate_compressor* c = scratch.compressor();
  if (!c) return false;
  const size_t bound = libdeflate_zlib_compress_bound(c, n);
  unsigned char* buf = scratch.output(bound);
  const size_t size = libdeflate_zlib_compress(c, in, n, buf, bound);
  if (size == 0) return false;
  out.assign(buf, buf + size);
  return true;
}

}  // namespace

StampScratch::StampScratch() = default;
StampScratch::~StampScratch() { libdeflate_free_compressor(compressor_); }

unsigned char* StampScratch::Block::get(size_t bytes) {
  if (bytes > size) {
    // With room to grow, so that stamps of about one size share one block: each replacement of a
    // block this large raises malloc's threshold for mapping memory of its own, after which such
    // blocks come from the heap and stay there.
    const size_t grown = bytes + bytes / 4;
    data.reset();
    data.reset(new unsigned char[grown]);
    size = grown;
  }
  return data.get();
}

unsigned char* StampScratch::canvas(size_t bytes, bool zeroed) {
  unsigned char* p = canvas_.get(bytes);
  if (zeroed) std::memset(p, 0, bytes);
  return p;
}
unsigned char* StampScratch::alpha(size_t bytes) { return alpha_.get(bytes); }
unsigned char* StampScratch::output(size_t bytes) { return output_.get(bytes); }

libdeflate_compressor* StampScratch::compressor() {
  if (!compressor_) compressor_ = libdeflate_alloc_compressor(kStampLevel);
  return compressor_;
}

Expected<DeflatedStamp, std::string> deflate_stamp(StampImage&& image, StampScratch& scratch) {
  cairo_surface_t* s = image.surface();
  cairo_surface_flush(s);
  const int w = image.width(), h = image.height(), stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  DeflatedStamp out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  if (w == 0 || h == 0) return out;
  try {
    const size_t rgb_bytes = (static_cast<size_t>(w) * 3 + 1) * h, alpha_bytes = (static_cast<size_t>(w) + 1) * h;
    uint8_t* alpha = scratch.alpha(alpha_bytes);
    filter_rows(data, stride, w, h, data, alpha);
    if (!compress(scratch, data, rgb_bytes, out.rgb) || !compress(scratch, alpha, alpha_bytes, out.alpha))
      return unexpected(std::string("Stamp compression failed: no compressor"));
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
  return out;
}

}  // namespace kv
