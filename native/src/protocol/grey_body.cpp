/*
 * Packs an opaque grey RGBA body into one byte a pixel, giving up at the first pixel that does not
 * fit.
 */
#include "protocol/grey_body.h"

#include <cstring>

#include "pdf/rgba_body.h"
#include "protocol/accept_header.h"

namespace kv {

std::optional<Bytes> grey_body_from_rgba(const Bytes& rgba) {
  auto shape = rgba_body_shape(rgba);
  if (!shape) return std::nullopt;
  const uint64_t width = shape->width, height = shape->height, stride = shape->stride;
  // A width of 5 gives a stride of 8, so three padding bytes a row.
  const uint64_t grey_stride = (width + 3) / 4 * 4;
  Bytes out(kGreyHeaderSize + grey_stride * height);
  write_rgba_header(out.data(), uint32_t(width), uint32_t(height), uint32_t(grey_stride));
  // Written after the shared header, over whose first four bytes the tag goes.
  std::memcpy(out.data(), "MPXG", 4);
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* src = rgba.data() + kRgbaHeaderSize + y * stride;
    uint8_t* dst = out.data() + kGreyHeaderSize + y * grey_stride;
    for (uint64_t x = 0; x < width; ++x) {
      const uint8_t* px = src + x * 4;
      if (px[0] != px[1] || px[1] != px[2] || px[3] != 255) return std::nullopt;
      dst[x] = px[0];
    }
    for (uint64_t x = width; x < grey_stride; ++x) dst[x] = dst[width - 1];
  }
  return out;
}

bool accepts_grey(std::string_view accept) { return accepts_type(accept, kGreyContentType); }

}  // namespace kv
