// OCR of a page or a rectangle of it: MuPDF renders it in grey while holding the document's lock,
// Tesseract reads the pixels with no lock held.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_types.h"
#include "pdf/mupdf_doc.h"

namespace kv {

struct PageRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // page space, points
};

// The rectangle rendered in grey at `scale` pixels per point. Nothing when the rectangle is empty,
// not finite, over the render size bound or cannot be drawn. Error: StateLock for a poisoned
// document lock.
AppResult<std::optional<GrayImage>> render_gray(MuPdfDoc& doc, int32_t page, const PageRect& rect, float scale);

// The largest scale up to `wanted` at which the rectangle fits the render size bound.
float fit_scale(const PageRect& rect, float wanted);

// Renders and recognises the rectangle; boxes come back in page space. Nothing when there is no
// image (see render_gray) or no OCR.
AppResult<std::optional<OcrPage>> ocr_rect(MuPdfDoc& doc, int32_t page, const PageRect& rect, float scale,
                                           OcrLayout layout);

}  // namespace kv
