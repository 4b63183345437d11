// RgbaBody: the raw RGBA image body of the page-image protocol: the bytes "MPXR", then width,
// height and stride as little-endian 32-bit unsigned integers, then stride * height pixel bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

struct RgbaPixmap;

inline constexpr std::size_t kRgbaHeaderSize = 16;

void write_rgba_header(uint8_t* at, uint32_t width, uint32_t height, uint32_t stride);

struct RgbaBodyShape {
  uint64_t width = 0, height = 0, stride = 0;
};

// The size of a well-formed RgbaBody ("MPXR", no side 0, stride >= width * 4, every row there);
// nothing for any other bytes.
std::optional<RgbaBodyShape> rgba_body_shape(const std::vector<uint8_t>& body);

// A body rendered in place, with the image size for logging.
struct RenderedRgbaBody {
  std::vector<uint8_t> body;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
};

// A new body holding the pixmap's pixels unchanged.
std::vector<uint8_t> pack_rgba_body(const RgbaPixmap& pixmap);

}  // namespace kv
