/*
 * Decodes image bytes with Leptonica and copies them out as tightly packed 8-bit grey rows. The
 * pixel limit is checked on the decoded image, before the grey copy is made. The resolution also
 * comes from the decoded image, with 0 when it gives none.
 */
#include "ocr/module/leptonica_decode.h"

#include <leptonica/allheaders.h>

#include <cstdint>
#include <memory>

#include "ocr/module/leptonica_pix.h"
#include "pdf/mupdf_bridge.h"

namespace kv {

std::optional<DecodedImage> leptonica_decode_gray(std::string_view bytes) {
  PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
  if (!pix) return std::nullopt;
  // Widened before multiplying: 100000 by 100000 would overflow 32 bits.
  const int64_t pixels = static_cast<int64_t>(pixGetWidth(pix.get())) * pixGetHeight(pix.get());
  if (pixels < 1 || pixels > MUPDF_MAX_RENDER_PIXELS) return std::nullopt;
  PixPtr grey(pixConvertTo8(pix.get(), 0));
  if (!grey) return std::nullopt;
  DecodedImage out;
  out.dpi = pixGetXRes(pix.get()) > 0 ? static_cast<int>(pixGetXRes(pix.get())) : 0;
  GrayImage& image = out.image;
  image.width = static_cast<int32_t>(pixGetWidth(grey.get()));
  image.height = static_cast<int32_t>(pixGetHeight(grey.get()));
  image.stride = image.width;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    // Leptonica pads lines to 32-bit words, so 10 pixels take 12 bytes there and 10 in row;
    // GET_DATA_BYTE also handles the byte order within a word.
    const l_uint32* line = pixGetData(grey.get()) + static_cast<ptrdiff_t>(y) * pixGetWpl(grey.get());
    uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    for (int32_t x = 0; x < image.width; ++x) row[x] = static_cast<uint8_t>(GET_DATA_BYTE(line, x));
  }
  return out;
}

}  // namespace kv
