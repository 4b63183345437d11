/*
 * Cuts a rectangle out of a byte mask, turns and scales it, and reduces the result to pixel counts
 * and thinned positions. The scan cuts its sample once and transforms that copy for each angle and
 * scale. transform_template_mask takes its size from turned_size, so code that needs only the size
 * gets the same one without the pixels.
 */
#include "autocount/template_variants.h"

namespace kv {

std::vector<uint8_t> copy_mask_region(const std::vector<uint8_t>& mask, uint32_t mask_width, uint32_t x0, uint32_t y0,
                                      uint32_t w, uint32_t h) {
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h);
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* src = mask.data() + static_cast<std::size_t>(y0 + row) * mask_width + x0;
    std::copy(src, src + w, out.begin() + static_cast<std::ptrdiff_t>(row) * w);
  }
  return out;
}

BinaryImage turned_size(uint32_t w, uint32_t h, int angle, float scale) {
  const float a = static_cast<float>(angle) * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  BinaryImage out;
  out.width = std::max(float_to_u32(std::ceil(scale * fw * std::fabs(c) + scale * fh * std::fabs(s))), 1u);
  out.height = std::max(float_to_u32(std::ceil(scale * fw * std::fabs(s) + scale * fh * std::fabs(c))), 1u);
  return out;
}

BinaryImage transform_template_mask(const std::vector<uint8_t>& tmpl, uint32_t w, uint32_t h, int angle, float scale) {
  const float a = static_cast<float>(angle) * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  BinaryImage out = turned_size(w, h, angle, scale);
  out.bits.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const float half_tw = static_cast<float>(out.width - 1) * 0.5f, half_th = static_cast<float>(out.height - 1) * 0.5f;
  const float half_w = (fw - 1.0f) * 0.5f, half_h = (fh - 1.0f) * 0.5f;
  for (uint32_t i = 0; i < out.height; ++i) {
    const float t = (static_cast<float>(i) - half_th) / scale;
    for (uint32_t j = 0; j < out.width; ++j) {
      const float r = (static_cast<float>(j) - half_tw) / scale;
      // Each output pixel is traced back to its source, so enlarging leaves no holes. With y
      // pointing down, positive angles turn clockwise: at 90 degrees, r = 1 and t = 0 read the
      // source one row above the centre.
      const float u = std::round(half_w + c * r + s * t);
      const float v = std::round(half_h + c * t - s * r);
      // The range is tested before the casts to an index; output pixels that fall outside the
      // template stay clear.
      if (u >= 0.0f && u < fw && v >= 0.0f && v < fh)
        out.bits[static_cast<std::size_t>(i) * out.width + j] =
            tmpl[static_cast<std::size_t>(v) * w + static_cast<std::size_t>(u)];
    }
  }
  return out;
}

uint32_t count_set(const BinaryImage& image) {
  uint32_t n = 0;
  for (uint8_t b : image.bits) n += b != 0;
  return n;
}

// The counter advances only on matching pixels: with k = 3, seven matches keep the first, fourth
// and seventh. A k of 0 is raised to 1, as the remainder by 0 is undefined.
std::vector<PixelPos> thinned_positions(const BinaryImage& image, bool set, uint32_t k) {
  k = std::max(k, 1u);
  std::vector<PixelPos> out;
  uint32_t seen = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.bits.data() + static_cast<std::size_t>(y) * image.width;
    for (uint32_t x = 0; x < image.width; ++x)
      if ((row[x] != 0) == set && seen++ % k == 0) out.push_back({x, y});
  }
  return out;
}

}  // namespace kv
