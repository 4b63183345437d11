/*
 * Renders a rectangle of a page to grey pixels and has an OCR worker read them into text placed in
 * page space. ocr_rect uses the scale it is given; fit_scale is a separate step that lowers a
 * wanted scale to the render limits.
 */
#include "ocr/page_ocr.h"

#include <algorithm>
#include <cmath>

#include "ocr/ocr_engine.h"
#include "ocr/ocr_workers.h"
#include "pdf/mupdf_bridge_text.h"

namespace kv {

namespace {

// Frees a bridge pixel block however the copy out of it ends.
struct BridgePixels {
  uint8_t* p = nullptr;
  ~BridgePixels() { mupdf_free_buffer(p); }
};

}  // namespace

AppResult<std::optional<GrayImage>> render_gray(MuPdfDoc& doc, int32_t page, const PageRect& rect, float scale) {
  return doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<std::optional<GrayImage>> {
    GrayImage image;
    int status = MUPDF_OK;
    BridgePixels pixels;
    pixels.p = mupdf_render_region_gray(ctx, d, page, rect.x0, rect.y0, rect.x1, rect.y1, scale, &image.width,
                                        &image.height, &image.stride, &status);
    // A render that yields no pixels is an empty result, kept apart from an error of the document
    // itself.
    if (!pixels.p) return std::optional<GrayImage>();
    image.pixels.assign(pixels.p, pixels.p + static_cast<size_t>(image.stride) * static_cast<size_t>(image.height));
    return std::optional<GrayImage>(std::move(image));
  });
}

float fit_scale(const PageRect& rect, float wanted) {
  const double w = static_cast<double>(rect.x1) - rect.x0, h = static_cast<double>(rect.y1) - rect.y0;
  // Written as !(w > 0) so that NaN is caught along with empty and inverted rectangles.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return wanted;
  double s = wanted;
  s = std::min(s, (MUPDF_MAX_RENDER_SIDE - 1) / w);
  s = std::min(s, (MUPDF_MAX_RENDER_SIDE - 1) / h);
  // Pixels grow with the square of the scale, hence the root: 100 x 200 points at scale 2 make 200
  // x 400 pixels, four times as many as at scale 1.
  s = std::min(s, std::sqrt(static_cast<double>(MUPDF_MAX_RENDER_PIXELS) * 0.99 / (w * h)));
  return static_cast<float>(s);
}

AppResult<std::optional<OcrPage>> ocr_rect(MuPdfDoc& doc, int32_t page, const PageRect& rect, float scale,
                                           OcrLayout layout) {
  auto image = render_gray(doc, page, rect, scale);
  if (!image) return unexpected(image.error());
  if (!*image) return std::optional<OcrPage>();
  std::optional<OcrPage> result;
  // Must match the rendering's origin and scale: with x0 = 10 and scale 2, pixel 300 maps to 10 +
  // 300 / 2 = 160.
  const PagePlacement placement{rect.x0, rect.y0, scale};
  OcrWorkers::shared().for_each(1, OcrWorkers::Priority::Interactive,
                                [&](int, int) { result = recognise_layout(**image, placement, layout); });
  return result;
}

}  // namespace kv
