/*
 * Passes each drawing call to the C bridge with the context and overlay pointers held by the
 * object, first fitting C++ values to the bridge's C parameters. Text becomes a NUL-terminated
 * string, and sizes that go in as int32_t are checked before the cast. The overlay pointer is the
 * state that decides ownership: a move or finish() nulls it, so one object at most ends or
 * discards a given overlay.
 */
#include "pdf/mupdf_overlay.h"

#include <climits>

namespace kv {

namespace {

// A C string stops at its first NUL, so "ab\0cd" would come out as "ab"; the whole text is
// replaced by "" instead. The pointer borrows from `text` and is good only while that string lives
// unchanged.
const char* c_text(const std::string& text) { return text.find('\0') == std::string::npos ? text.c_str() : ""; }

}  // namespace

MuPdfOverlay::~MuPdfOverlay() { mupdf_discard_overlay(ctx_, overlay_); }

MuPdfOverlay::MuPdfOverlay(MuPdfOverlay&& other) noexcept : ctx_(other.ctx_), overlay_(other.overlay_) {
  // Without this the moved-from object's destructor would discard the overlay now held here.
  other.overlay_ = nullptr;
}

std::optional<std::array<float, 4>> MuPdfOverlay::page_bounds() const {
  std::array<float, 4> b{};
  if (!mupdf_overlay_page_bounds(overlay_, b.data())) return std::nullopt;
  return b;
}

float MuPdfOverlay::measure_text(const std::string& text, float size) const {
  return mupdf_overlay_measure_text(ctx_, overlay_, c_text(text), size);
}

void MuPdfOverlay::draw_text(const std::string& text, float x, float y, float size, Rgb ink) {
  (void)mupdf_overlay_draw_text(ctx_, overlay_, c_text(text), x, y, size, ink.r, ink.g, ink.b);
}

int MuPdfOverlay::draw_rect(bool fill, float x, float y, float w, float h, float line_width, Rgb colour, float alpha) {
  return mupdf_overlay_draw_rect(ctx_, overlay_, fill ? 1 : 0, x, y, w, h, line_width, colour.r, colour.g, colour.b,
                                 alpha);
}

int MuPdfOverlay::draw_image(const std::vector<uint8_t>& bytes, float x, float y, float w, float h, float alpha) {
  // The bridge takes the length as int32_t: 2147483648 bytes would turn negative in the cast
  // below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return MUPDF_ERR_DRAW;
  return mupdf_overlay_draw_image(ctx_, overlay_, bytes.data(), static_cast<int32_t>(bytes.size()), x, y, w, h, alpha);
}

int MuPdfOverlay::draw_deflated_rgba(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& alpha, uint32_t width,
                                     uint32_t height, float x, float y, float w, float h) {
  // Only the dimensions are narrowed to int32_t; the stream lengths are passed on uncast.
  if (width > static_cast<uint32_t>(INT32_MAX) || height > static_cast<uint32_t>(INT32_MAX)) return MUPDF_ERR_DRAW;
  return mupdf_overlay_draw_deflated_rgba(ctx_, overlay_, rgb.data(), rgb.size(), alpha.data(), alpha.size(),
                                          static_cast<int32_t>(width), static_cast<int32_t>(height), x, y, w, h);
}

int MuPdfOverlay::draw_spooled_rgba(SpooledData rgb, SpooledData alpha, uint32_t width, uint32_t height, float x,
                                    float y, float w, float h) {
  if (width > static_cast<uint32_t>(INT32_MAX) || height > static_cast<uint32_t>(INT32_MAX)) return MUPDF_ERR_DRAW;
  return mupdf_overlay_draw_spooled_rgba(ctx_, overlay_, rgb.at, rgb.count, alpha.at, alpha.count,
                                         static_cast<int32_t>(width), static_cast<int32_t>(height), x, y, w, h);
}

int MuPdfOverlay::finish() {
  bridge_overlay* ov = overlay_;
  // Cleared whatever status comes back, so the destructor cannot discard an overlay that
  // mupdf_end_overlay has already released.
  overlay_ = nullptr;
  return mupdf_end_overlay(ctx_, ov);
}

}  // namespace kv
