// The OCR module's image file decoding: whatever Leptonica reads (PNG, JPEG, TIFF, BMP, GIF, WebP).
#pragma once

#include <optional>
#include <string_view>

#include "ocr/ocr_types.h"

namespace kv {

// Nothing when the bytes cannot be decoded or the image has more than 32,000,000 pixels.
// Never throws but bad_alloc.
std::optional<DecodedImage> leptonica_decode_gray(std::string_view bytes);

}  // namespace kv
