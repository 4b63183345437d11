// MuPdfDoc: the native core's handle on one open PDF.
//
// Owns a bridge context and document, serialises every bridge call behind its own mutex (the RGBA
// renders draw their page's display list after releasing it), copies bridge buffers into owned
// values and turns status codes into AppError. A method called while the mutex is poisoned answers
// AppError::StateLock without reaching the bridge. None of them throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/guarded.h"
#include "pdf/mupdf_bridge.h"
#include "pdf/mupdf_overlay.h"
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
  // The page's display turn in clockwise quarter turns (0..3).
  AppResult<int> get_page_turn(int32_t page);
  // Builds the page's display list into the cache ahead of its first render. False when the page
  // does not load or the mutex is poisoned.
  bool prepare_page(int32_t page);
  // The RGBA renders hold the handle's mutex only to look up or build the page's display list;
  // they draw it after releasing it, so renders of one document overlap.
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

  // The page's display list kept under the mutex, for drawing once it is released; null with
  // *status set, or with *poisoned when the mutex is.
  bridge_page_list* keep_page_list(int32_t page, int* status, bool* poisoned);
  // The RGBA renders of the page, or of the tile x, y, w, h when given: pixels `Offset` bytes into
  // the result's bytes (after an RgbaBody's header, or at once).
  template <std::size_t Offset>
  AppResult<RenderedRgbaBody> draw(int32_t page, float zoom, const std::optional<PageBounds>& tile);

  std::string path_;
  Guarded<MuPdfInner> inner_;
  int32_t page_count_;
  bool owns_context_;

  // ---- Writing a new PDF ----
 public:
  // An empty PDF on a new context. Errors: Internal "Failed context"; Pdf "Failed to create PDF
  // (ec: N)".
  static AppResult<std::unique_ptr<MuPdfDoc>> create_new();
  // Opens `path` on this handle's context, so pages can be copied between the two. The context
  // is shared, reference-counted: the handles may be dropped in any order. Each handle locks only
  // itself, so the caller uses siblings from one thread at a time (MuPDF contexts are made
  // without lock callbacks). Errors: InvalidPath for a NUL byte; Pdf "Failed to open sibling doc
  // (ec: N)".
  AppResult<std::unique_ptr<MuPdfDoc>> open_sibling(const std::string& path);
  // Appends page `page` of `source` (a sibling) after this document's last page; what pages of
  // one source share is copied once. Locks this handle, then the source. Error: Pdf "Failed to
  // copy page (ec: 8)".
  AppResult<Unit> copy_page_from(MuPdfDoc& source, int32_t page);
  // Starts drawing over page `page`. Error: Pdf "Failed to begin overlay (ec: 8)".
  AppResult<MuPdfOverlay> begin_overlay(int32_t page);
  // Writes `data` to this new document's spool (its stream data kept out of memory until the
  // save), for MuPdfOverlay::draw_spooled_rgba; nothing when the spool cannot take it or this
  // handle did not come from create_new. Unlike the other methods, safe on any thread while the
  // handle is in use elsewhere: it takes only the spool's own short lock.
  std::optional<SpooledData> spool_data(const std::vector<uint8_t>& data);
  // Writes the PDF to a temporary file beside `path` and renames it over `path`, so a failure
  // leaves an earlier file there as it was. Errors: InvalidPath for a NUL byte; FileLocked for a
  // file in use (EBUSY, ETXTBSY); Pdf "Failed to save PDF: " and the system's reason for any
  // other failed write or rename (MuPDF's own text goes to the log); Pdf "Failed to save PDF
  // (code: N)" otherwise.
  AppResult<Unit> save(const std::string& path);

 private:
  // Set when the context is shared with siblings; released after the document is dropped.
  std::shared_ptr<bridge_context> shared_context_;
  // What copy_page_from already copied from its last source; dropped before the document.
  bridge_page_copier* copier_ = nullptr;
  // The document of a create_new handle, for spool_data, which must not wait on inner_.
  bridge_document* spool_doc_ = nullptr;
};

}  // namespace kv
