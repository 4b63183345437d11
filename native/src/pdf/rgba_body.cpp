/*
 * Writes and checks the 16-byte header of a raw RGBA image and packs a pixmap's pixels behind it.
 * The writer and the checker must agree on offsets 4, 8 and 12 and on the byte order.
 */
#include "pdf/rgba_body.h"

#include <cstring>

#include "pdf/mupdf_doc.h"

namespace kv {

void write_rgba_header(uint8_t* at, uint32_t width, uint32_t height, uint32_t stride) {
  auto put = [at](std::size_t offset, uint32_t v) {
    // Lowest byte first: a width of 800 (0x320) is stored as 20 03 00 00 in hex.
    for (int i = 0; i < 4; ++i) at[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(at, "MPXR", 4);
  put(4, width);
  put(8, height);
  put(12, stride);
}

std::optional<RgbaBodyShape> rgba_body_shape(const std::vector<uint8_t>& body) {
  if (body.size() < kRgbaHeaderSize || std::memcmp(body.data(), "MPXR", 4) != 0) return std::nullopt;
  auto word = [&](std::size_t offset) {
    const uint8_t* at = body.data() + offset;
    return uint64_t(at[0]) | uint64_t(at[1]) << 8 | uint64_t(at[2]) << 16 | uint64_t(at[3]) << 24;
  };
  RgbaBodyShape shape{word(4), word(8), word(12)};
  // The words are 64-bit, so neither product can overflow; the subtraction cannot wrap because the
  // size was checked above. Extra bytes after the last row are accepted.
  if (shape.width == 0 || shape.height == 0 || shape.stride < shape.width * 4 ||
      body.size() - kRgbaHeaderSize < shape.stride * shape.height)
    return std::nullopt;
  return shape;
}

std::vector<uint8_t> pack_rgba_body(const RgbaPixmap& pixmap) {
  std::vector<uint8_t> body(kRgbaHeaderSize + pixmap.data.size());
  write_rgba_header(body.data(), pixmap.width, pixmap.height, pixmap.stride);
  // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
  if (!pixmap.data.empty()) std::memcpy(body.data() + kRgbaHeaderSize, pixmap.data.data(), pixmap.data.size());
  return body;
}

}  // namespace kv
