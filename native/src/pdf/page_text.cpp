/*
 * Reads page text, the text of a rectangle and the outline through the C bridge. Bridge calls run
 * inside a callback given to with_bridge, and their C results are copied into C++ values before
 * that callback ends, so no bridge memory is read afterwards. A region goes through two stages:
 * the text layer first, then OCR outside the callback when the bridge counted no character inside.
 * The region's result is trimmed last, whichever stage gave it.
 */
#include "pdf/page_text.h"

#include <cinttypes>
#include <cstdio>

#include "ocr/page_ocr.h"
#include "pdf/mupdf_bridge_text.h"
#include "text/utf8_text.h"

namespace kv {

namespace {

// Pixels per point, so a box of 100 by 20 points is recognised as an image of about 400 by 80
// pixels.
constexpr float kRegionOcrScale = 4.0f;

// Frees a bridge text block however the copy out of it ends.
struct BridgeText {
  char* p = nullptr;
  ~BridgeText() { mupdf_free_text(p); }
};

struct RegionPass {
  std::string text;  // decoded text-layer text (not trimmed)
  bool had_buffer = false;
  // A plain number kept for the log line: the buffer is already freed when it is printed.
  uintptr_t address = 0;
  int length = 0;
  // Characters the bridge found inside the rectangle; this count, not the length of the text,
  // decides whether OCR runs.
  int inside = 0;
};

// Every OCR character, each line that gave one followed by a blank, the last blank cut.
std::string ocr_region_text(const OcrPage& page) {
  std::string out;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines) {
      bool contributed = false;
      for (const auto& c : line.chars) {
        // The cast matters where char is signed: the lead byte of a multi-byte character would be
        // negative there and be dropped as a control character.
        if (c.utf8.empty() || static_cast<unsigned char>(c.utf8[0]) < 32) continue;
        out += c.utf8;
        contributed = true;
      }
      if (contributed) out += ' ';
    }
  // A non-empty result ends in the blank of its last contributing line, so this never cuts a real
  // character.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

AppResult<std::string> extract_text(MuPdfDoc& doc, int32_t page) {
  return doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<std::string> {
    int length = 0;
    // The copy is made from the length, not up to a zero byte, and is complete before the
    // destructor frees the buffer.
    BridgeText text{mupdf_extract_page_text(ctx, d, page, &length)};
    if (!text.p || length <= 0) return std::string();
    return utf8_lossy(std::string_view(text.p, static_cast<size_t>(length)));
  });
}

AppResult<std::string> extract_text_in_region(MuPdfDoc& doc, int32_t page, const RegionRect& region) {
  std::fputs("[IMPL DEBUG] Calling mupdf_extract_text_in_region...\n", stderr);
  auto pass = doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<RegionPass> {
    RegionPass out;
    BridgeText text{mupdf_extract_text_in_region(ctx, d, page, &out.length, region.x, region.y, region.width,
                                                 region.height, &out.inside)};
    out.address = reinterpret_cast<uintptr_t>(text.p);
    out.had_buffer = text.p && out.length > 0;
    if (out.had_buffer) out.text = utf8_lossy(std::string_view(text.p, static_cast<size_t>(out.length)));
    return out;
  });
  if (!pass) return unexpected(pass.error());
  std::fprintf(stderr, "[IMPL DEBUG] mupdf_extract_text_in_region returned. ptr=0x%" PRIxPTR ", len=%d\n",
               pass->address, pass->length);
  if (pass->had_buffer) {
    std::fputs("[IMPL DEBUG] About to call mupdf_free_text...\n", stderr);
    std::fputs("[IMPL DEBUG] mupdf_free_text completed.\n", stderr);
  }
  std::string text = std::move(pass->text);
  if (pass->inside == 0) {
    // Corners instead of a size: x 10 and width 50 give a right edge of 60.
    const PageRect rect{region.x, region.y, region.x + region.width, region.y + region.height};
    auto ocr = ocr_rect(doc, page, rect, kRegionOcrScale, OcrLayout::Region);
    if (!ocr) return unexpected(ocr.error());
    // Without an OCR page the text-layer result stays, and an OCR page without characters replaces
    // it with "".
    if (*ocr) text = ocr_region_text(**ocr);
  }
  std::string trimmed = trim_unicode_whitespace(text);
  if (!trimmed.empty()) {
    std::printf("[MuPDF] Extracted %zu chars from region\n", trimmed.size());
  } else {
    std::fputs("[MuPDF] Vector extraction empty. (C-side OCR fallback should have already occurred)\n", stdout);
  }
  std::fflush(stdout);
  return trimmed;
}

AppResult<std::vector<OutlineEntry>> get_outline(MuPdfDoc& doc) {
  return doc.with_bridge([](bridge_context* ctx, bridge_document* d) -> AppResult<std::vector<OutlineEntry>> {
    bridge_outline_entry* entries = nullptr;
    const int count = mupdf_get_outline(ctx, d, &entries);
    // Frees the C array on every way out, the early return and an exception from the copying
    // included.
    struct Release {
      bridge_outline_entry* e;
      int n;
      ~Release() { mupdf_free_outline_entries(e, n); }
    } release{entries, count};
    std::vector<OutlineEntry> out;
    if (count < 1 || !entries) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      OutlineEntry e;
      e.title = entries[i].title ? utf8_lossy(entries[i].title) : "Untitled";
      // A negative page number means the entry has no page, so the optional stays empty.
      if (entries[i].page >= 0) e.page = entries[i].page;
      out.push_back(std::move(e));
    }
    return out;
  });
}

}  // namespace kv
