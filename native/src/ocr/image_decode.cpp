/*
 * Passes image bytes to the OCR module's decoder, handing on a load failure and turning an empty
 * result into an error text.
 */
#include "ocr/image_decode.h"

#include "ocr/ocr_module.h"

namespace kv {

Expected<DecodedImage, std::string> decode_gray_image(std::string_view bytes) {
  auto m = ocr_module();
  if (!m) return unexpected(m.error());
  auto decoded = (*m)->decode_gray_image(bytes);
  if (!decoded) return unexpected(std::string("Failed to decode image"));
  return std::move(*decoded);
}

}  // namespace kv
