// Decoding a logo image (PNG, JPEG, WebP, BMP, GIF) with explicit limits, and encoding it as PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace kv {

enum class ImageFormat { Png, Jpeg, WebP, Bmp, Gif };

// The format named by the content's leading bytes, whatever the file's extension says.
std::optional<ImageFormat> detect_image_format(std::string_view bytes);

struct ImageSize {
  uint64_t width = 0;
  uint64_t height = 0;
};
// The size the header declares, read without decoding; errors name what is wrong with the header.
Expected<ImageSize, std::string> declared_image_size(ImageFormat format, std::string_view bytes);

// Decoded pixels, rows packed: channels 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; 8 or 16 bits per
// sample (16-bit samples big-endian).
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 4;
  int bits = 8;
  std::vector<uint8_t> pixels;
};

// The most memory a decoded logo may take; a header declaring more is refused before decoding.
inline constexpr uint64_t kMaxDecodedImageBytes = 512ull << 20;

// Detects the format and decodes (GIF: its first frame on the logical screen). The error is the
// decoder's message. Never throws.
Expected<DecodedImage, std::string> decode_logo_image(std::string_view bytes);

// PNG bytes keeping the decoded channels and bit depth. Never throws.
Expected<std::string, std::string> encode_png(const DecodedImage& image);

}  // namespace kv
