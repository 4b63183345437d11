/*
 * Picks a threshold from a grey histogram and resizes grey images in two passes. For the resize,
 * make_taps works out the source span and weights of each output position once per axis. The first
 * pass resamples each row to the output width in floats, and the second combines those rows
 * vertically and rounds once, at the end.
 */
#include "autocount/image_ops.h"

#include <algorithm>
#include <cmath>

#include "core/otsu.h"

namespace kv {

uint8_t otsu_level(const uint8_t* pixels, std::size_t count) {
  if (count == 0) return 0;
  std::size_t hist[256] = {};
  for (std::size_t i = 0; i < count; ++i) ++hist[pixels[i]];
  // When otsu_split finds no split, the level is 0.
  return static_cast<uint8_t>(otsu_split(hist).value_or(0));
}

namespace {

constexpr double kPi = 3.14159265358979323846;

double lanczos3(double x) {
  x = std::fabs(x);
  // Near zero the formula below would divide 0 by 0; its limit there is 1.
  if (x < 1e-12) return 1;
  if (x >= 3) return 0;
  const double px = kPi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// For each output position along one axis: the first source index and the normalised weights.
struct Taps {
  std::vector<uint32_t> first;
  std::vector<std::vector<float>> weights;
};

// Halving 8 pixels to 4 gives scale 2 and support 6, so output 0 is centred on 0.5 and draws on
// sources 0 to 6.
Taps make_taps(uint32_t in, uint32_t out) {
  Taps taps;
  taps.first.resize(out);
  taps.weights.resize(out);
  const double scale = static_cast<double>(in) / out;
  const double stretch = std::max(scale, 1.0);
  const double support = 3 * stretch;
  for (uint32_t o = 0; o < out; ++o) {
    // The half-pixel terms line up pixel centres rather than corners, so the picture does not
    // shift when resized.
    const double centre = (o + 0.5) * scale - 0.5;
    // Positions exactly on the edge of the support are left out, as the kernel is 0 there.
    const long lo = std::max(0L, static_cast<long>(std::floor(centre - support)) + 1);
    const long hi = std::min(static_cast<long>(in) - 1, static_cast<long>(std::ceil(centre + support)) - 1);
    std::vector<double> w;
    double sum = 0;
    for (long i = lo; i <= hi; ++i) {
      w.push_back(lanczos3((static_cast<double>(i) - centre) / stretch));
      sum += w.back();
    }
    taps.first[o] = static_cast<uint32_t>(lo);
    // Dividing by the sum keeps a flat area at its grey level, also at the borders where the span
    // is cut short.
    for (double v : w) taps.weights[o].push_back(static_cast<float>(sum != 0 ? v / sum : 0));
    if (taps.weights[o].empty()) {  // a degenerate span: take the nearest source pixel
      taps.first[o] = static_cast<uint32_t>(std::clamp(std::lround(centre), 0L, static_cast<long>(in) - 1));
      taps.weights[o].push_back(1.0f);
    }
  }
  return taps;
}

}  // namespace

std::vector<uint8_t> lanczos3_resize(const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t out_w, uint32_t out_h) {
  const Taps tx = make_taps(w, out_w), ty = make_taps(h, out_h);
  std::vector<float> rows(static_cast<std::size_t>(out_w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t o = 0; o < out_w; ++o) {
      float acc = 0;
      const uint8_t* src = pixels + static_cast<std::size_t>(y) * w + tx.first[o];
      for (std::size_t k = 0; k < tx.weights[o].size(); ++k) acc += tx.weights[o][k] * src[k];
      rows[static_cast<std::size_t>(y) * out_w + o] = acc;
    }
  std::vector<uint8_t> out(static_cast<std::size_t>(out_w) * out_h);
  for (uint32_t o = 0; o < out_h; ++o)
    for (uint32_t x = 0; x < out_w; ++x) {
      float acc = 0;
      for (std::size_t k = 0; k < ty.weights[o].size(); ++k)
        acc += ty.weights[o][k] * rows[(static_cast<std::size_t>(ty.first[o]) + k) * out_w + x];
      // The kernel has negative lobes, so a sum near a sharp edge can fall below 0 or pass 255 and
      // must be clamped before the cast.
      out[static_cast<std::size_t>(o) * out_w + x] = static_cast<uint8_t>(std::clamp(std::round(acc), 0.0f, 255.0f));
    }
  return out;
}

}  // namespace kv
