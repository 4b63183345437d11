// Image files (PNG, JPEG, TIFF, BMP, GIF, WebP as Leptonica reads them) to grey pixels for OCR.
#pragma once

#include <optional>
#include <string_view>

#include "ocr/ocr_types.h"

namespace kv {

struct DecodedImage {
  GrayImage image;
  int dpi = 0;  // the file's own resolution, 0 when it has none
};

// Nothing when the bytes cannot be decoded or the image has more than 32,000,000 pixels.
// Never throws but bad_alloc.
std::optional<DecodedImage> decode_gray_image(std::string_view bytes);

}  // namespace kv
