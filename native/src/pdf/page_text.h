// Page text, region text and the outline of an open document. Each call holds the document's
// lock for its bridge calls only; OCR runs without it. None of them throws but bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "pdf/mupdf_doc.h"

namespace kv {

// MuPDF's plain text of the page, untrimmed, invalid UTF-8 replaced; a page MuPDF cannot load
// gives "". Error: StateLock for a poisoned document lock.
AppResult<std::string> extract_text(MuPdfDoc& doc, int32_t page);

struct RegionRect {
  float x = 0, y = 0, width = 0, height = 0;  // page space, points
};

// The text-layer characters whose centres lie in the rectangle, line after line, joined by single
// blanks and trimmed. Only when no text-layer character is inside is the rectangle OCR-ed at 4
// pixels per point (nothing when that image would be empty or too large). Writes the
// "[IMPL DEBUG]" lines to standard error and the "[MuPDF]" line to standard output.
// Error: StateLock for a poisoned document lock.
AppResult<std::string> extract_text_in_region(MuPdfDoc& doc, int32_t page, const RegionRect& region);

struct OutlineEntry {
  std::string title;  // "Untitled" for an entry without one
  std::optional<int32_t> page;
};

// The outline in pre-order; a document without one (or a damaged one) gives an empty list.
// Error: StateLock for a poisoned document lock.
AppResult<std::vector<OutlineEntry>> get_outline(MuPdfDoc& doc);

}  // namespace kv
