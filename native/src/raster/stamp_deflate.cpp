#include <cairo.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <cstring>

#include "raster/markup_raster.h"
#include "raster/stamp_strips.h"

namespace kv {

namespace {

// A raw deflate of one strip's rows, ending on a byte boundary (or, for the last strip, with the
// final block), so that the strips of one image join into one zlib stream. Run-length matching
// suits filtered stamp rows (long runs of zeros): as fast as the fastest level, about 10% smaller.
class StripDeflater {
 public:
  StripDeflater(std::vector<uint8_t>& out, bool last) : out_(out), last_(last) {
    ok_ = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
  }
  ~StripDeflater() {
    if (ok_) deflateEnd(&z_);
  }
  StripDeflater(const StripDeflater&) = delete;
  StripDeflater& operator=(const StripDeflater&) = delete;

  bool write(const uint8_t* data, size_t n) {
    adler_ = adler32(adler_, data, static_cast<uInt>(n));
    length_ += n;
    return run(data, n, Z_NO_FLUSH);
  }
  bool finish() { return run(nullptr, 0, last_ ? Z_FINISH : Z_SYNC_FLUSH); }
  uLong adler() const { return adler_; }
  size_t length() const { return length_; }

 private:
  bool run(const uint8_t* data, size_t n, int flush) {
    if (!ok_) return false;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    uint8_t chunk[1 << 15];
    int rc;
    do {
      z_.next_out = chunk;
      z_.avail_out = sizeof chunk;
      rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) return ok_ = false;
      out_.insert(out_.end(), chunk, chunk + (sizeof chunk - z_.avail_out));
    } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
  }

  z_stream z_{};
  std::vector<uint8_t>& out_;
  bool last_;
  bool ok_ = false;
  uLong adler_ = adler32(0, nullptr, 0);
  size_t length_ = 0;
};

struct StripResult {
  std::vector<uint8_t> rgb, alpha;
  uLong rgb_adler = 0, alpha_adler = 0;
  size_t rgb_length = 0, alpha_length = 0;
  bool ok = false;
};

inline uint8_t straight(uint32_t c, uint32_t a) { return static_cast<uint8_t>((c * 255 + a / 2) / a); }

// Row y of the surface as straight R, G, B and alpha bytes (after the leading filter byte).
void straight_row(const unsigned char* data, int stride, int w, int y, uint8_t* rgb, uint8_t* alpha) {
  const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
  for (int x = 0; x < w; x++) {
    const uint32_t v = px[x], a = v >> 24;
    uint8_t* c = rgb + static_cast<size_t>(x) * 3;
    if (a == 0) {
      c[0] = c[1] = c[2] = 0;
    } else {
      c[0] = straight((v >> 16) & 0xff, a);
      c[1] = straight((v >> 8) & 0xff, a);
      c[2] = straight(v & 0xff, a);
    }
    alpha[x] = static_cast<uint8_t>(a);
  }
}

StripResult deflate_strip(const unsigned char* data, int stride, int w, int y0, int y1, bool last) {
  StripResult r;
  StripDeflater rgb(r.rgb, last), alpha(r.alpha, last);
  const size_t cw = static_cast<size_t>(w) * 3, aw = static_cast<size_t>(w);
  std::vector<uint8_t> row(cw), prev(cw, 0), arow(aw), aprev(aw, 0), up(cw + 1), aup(aw + 1);
  if (y0 > 0) straight_row(data, stride, w, y0 - 1, prev.data(), aprev.data());
  up[0] = aup[0] = 2;  // the "Up" filter
  for (int y = y0; y < y1; y++) {
    straight_row(data, stride, w, y, row.data(), arow.data());
    for (size_t i = 0; i < cw; i++) up[i + 1] = static_cast<uint8_t>(row[i] - prev[i]);
    for (size_t i = 0; i < aw; i++) aup[i + 1] = static_cast<uint8_t>(arow[i] - aprev[i]);
    if (!rgb.write(up.data(), up.size()) || !alpha.write(aup.data(), aup.size())) return r;
    row.swap(prev);
    arow.swap(aprev);
  }
  if (!rgb.finish() || !alpha.finish()) return r;
  r.rgb_adler = rgb.adler();
  r.alpha_adler = alpha.adler();
  r.rgb_length = rgb.length();
  r.alpha_length = alpha.length();
  r.ok = true;
  return r;
}

// zlib header (deflate, 32K window, fastest), the strips, then the Adler-32 of all the data.
void join(std::vector<uint8_t>& out, const std::vector<StripResult>& strips, bool rgb) {
  size_t total = 6;
  for (const auto& s : strips) total += (rgb ? s.rgb : s.alpha).size();
  out.reserve(total);
  out.push_back(0x78);
  out.push_back(0x01);
  uLong adler = adler32(0, nullptr, 0);
  for (const auto& s : strips) {
    const auto& bytes = rgb ? s.rgb : s.alpha;
    out.insert(out.end(), bytes.begin(), bytes.end());
    adler = adler32_combine(adler, rgb ? s.rgb_adler : s.alpha_adler,
                            static_cast<z_off_t>(rgb ? s.rgb_length : s.alpha_length));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((adler >> shift) & 0xff));
}

}  // namespace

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
    const auto strips = stamp_strips(h, 2);
    std::vector<StripResult> results(strips.size());
    tbb::parallel_for(size_t{0}, strips.size(), [&](size_t i) {
      results[i] = deflate_strip(data, stride, w, strips[i].y0, strips[i].y1, i + 1 == strips.size());
    });
    for (const auto& r : results)
      if (!r.ok) return unexpected(std::string("Stamp compression failed: zlib error"));
    join(out.rgb, results, true);
    join(out.alpha, results, false);
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("Stamp compression failed: out of memory"));
  }
  return out;
}

}  // namespace kv
