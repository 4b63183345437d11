// MuPdfOverlay: drawing over one page of a PDF being written (see mupdf_bridge_write.h).
//
// Holds an open bridge overlay; the MuPdfDoc it was begun on must outlive it and must not be used
// from another thread while it is open. `finish` writes the drawing into the page; an overlay
// dropped unfinished is discarded (the page stays as it was). No method takes a lock or throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rgb.h"
#include "pdf/mupdf_bridge_write.h"

namespace kv {

// Where MuPdfDoc::spool_data put some data in a document's spool.
struct SpooledData {
  int64_t at = 0;
  size_t count = 0;
};

class MuPdfOverlay {
 public:
  // Takes over `overlay`; `ctx` is borrowed.
  MuPdfOverlay(bridge_context* ctx, bridge_overlay* overlay) : ctx_(ctx), overlay_(overlay) {}
  ~MuPdfOverlay();
  MuPdfOverlay(MuPdfOverlay&& other) noexcept;
  MuPdfOverlay& operator=(MuPdfOverlay&&) = delete;
  MuPdfOverlay(const MuPdfOverlay&) = delete;
  MuPdfOverlay& operator=(const MuPdfOverlay&) = delete;

  // The page's bounds in page space (x0, y0, x1, y1); nothing once finished.
  std::optional<std::array<float, 4>> page_bounds() const;

  // Width in points at `size`; 0 on any failure. A text holding a NUL byte is measured as empty.
  float measure_text(const std::string& text, float size) const;
  // Opaque text with its baseline starting at (x, y); failures are ignored (nothing drawn). A
  // text holding a NUL byte is drawn as empty.
  void draw_text(const std::string& text, float x, float y, float size, Rgb ink);
  // Bridge status (0 or 6).
  int draw_rect(bool fill, float x, float y, float w, float h, float line_width, Rgb colour, float alpha);
  int draw_image(const std::vector<uint8_t>& bytes, float x, float y, float w, float h, float alpha);
  // An image given as deflated, "Up"-predicted colour and alpha rows (mupdf_bridge_write.h),
  // stored as it is and drawn beneath the overlay's other drawing. Bridge status (0 or 6).
  int draw_deflated_rgba(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& alpha, uint32_t width,
                         uint32_t height, float x, float y, float w, float h);
  // The same for streams already in the spool of the overlay's document (MuPdfDoc::spool_data).
  int draw_spooled_rgba(SpooledData rgb, SpooledData alpha, uint32_t width, uint32_t height, float x, float y,
                        float w, float h);

  // Writes the drawing into the page and releases the overlay; the bridge status (0 or 8). Later
  // calls draw nothing and answer 0.
  int finish();

 private:
  bridge_context* ctx_;
  bridge_overlay* overlay_;
};

}  // namespace kv
