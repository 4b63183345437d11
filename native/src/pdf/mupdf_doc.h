// MuPdfDoc: the native core's handle on one open PDF.
//
// Owns a bridge context and document, serialises every bridge call behind its own mutex, copies
// bridge buffers into owned values and turns status codes into AppError. A method called while the
// mutex is poisoned answers AppError::StateLock without reaching the bridge. None of them throws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/guarded.h"
#include "pdf/mupdf_bridge.h"
#include "pdf/rgba_body.h"

namespace kv {

struct RgbaPixmap {
  std::vector<uint8_t> data;  // stride * height bytes
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
};

using PageBounds = std::array<float, 4>;  // x0, y0, x1, y1 in points

struct MuPdfInner {
  bridge_context* ctx = nullptr;
  bridge_document* doc = nullptr;
};

class MuPdfDoc {
 public:
  // Opens the file on a context of its own. Errors: Internal "Failed to create MuPDF context";
  // InvalidPath for a NUL byte; Pdf "Failed to open document (error code: 2)".
  static AppResult<std::unique_ptr<MuPdfDoc>> open(const std::string& path);

  ~MuPdfDoc();
  MuPdfDoc(const MuPdfDoc&) = delete;
  MuPdfDoc& operator=(const MuPdfDoc&) = delete;

  const std::string& path() const { return path_; }
  int32_t page_count() const { return page_count_; }

  AppResult<PageBounds> get_page_bounds(int32_t page);
  AppResult<RgbaPixmap> render_page_rgba(int32_t page, float zoom);
  AppResult<RgbaPixmap> render_tile_rgba(int32_t page, float zoom, float x, float y, float w, float h);
  // The same renders drawn straight into a complete RgbaBody (header included), with no copy of
  // the pixels; same errors.
  AppResult<RenderedRgbaBody> render_page_rgba_body(int32_t page, float zoom);
  AppResult<RenderedRgbaBody> render_tile_rgba_body(int32_t page, float zoom, float x, float y, float w, float h);
  AppResult<std::vector<uint8_t>> render_page_to_buffer(int32_t page, float zoom);
  AppResult<std::vector<uint8_t>> render_tile_to_buffer(int32_t page, float zoom, float x, float y, float w,
                                                        float h);

  // Runs `fn(bridge_context*, bridge_document*)` with the handle's mutex held, for bridge calls
  // written in other files (text, search, outline, writing). A poisoned mutex answers
  // AppError::StateLock without calling `fn`. `fn` returns an AppResult.
  template <class Fn>
  auto with_bridge(Fn fn) -> decltype(fn(std::declval<bridge_context*>(), std::declval<bridge_document*>())) {
    auto l = inner_.lock();
    if (l.poisoned()) return unexpected(AppError::state_lock());
    return fn(l->ctx, l->doc);
  }

  // For tests of the poisoned-lock rule.
  void mark_poisoned() { inner_.mark_poisoned(); }

 private:
  MuPdfDoc(std::string path, MuPdfInner inner, int32_t page_count, bool owns_context);

  std::string path_;
  Guarded<MuPdfInner> inner_;
  int32_t page_count_;
  bool owns_context_;
};

}  // namespace kv
