// Image files (PNG, JPEG, TIFF, BMP, GIF, WebP as Leptonica reads them) to grey pixels for OCR.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"
#include "ocr/ocr_types.h"

namespace kv {

// "Failed to decode image" when the bytes cannot be decoded or the image has more than
// 32,000,000 pixels; the OCR module's load failure when Leptonica is unavailable. Never throws
// but bad_alloc.
Expected<DecodedImage, std::string> decode_gray_image(std::string_view bytes);

}  // namespace kv
