// Literal, case-insensitive search in the characters of one page, one box per match.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "json/json.h"
#include "ocr/ocr_cache.h"
#include "pdf/mupdf_doc.h"

namespace kv {

// One character with its box in page space (points).
struct PageChar {
  std::string utf8;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

using Point2 = std::array<float, 2>;

// The corners of a match's bounding box, clockwise from the upper left.
struct SearchHit {
  Point2 ul, ur, lr, ll;
};

struct PageSearchResult {
  int32_t page_idx = 0;
  std::vector<SearchHit> hits;
};

// The page's text-layer characters (those with a code point of 32 or more); a page without any is
// OCR-ed at 4 pixels per point (less for a sheet too large for that), once per (id, page) while
// the same handle stays registered under the id. The document lock is held for the bridge calls
// only. Error: StateLock for a poisoned document lock.
AppResult<std::vector<PageChar>> page_chars(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc,
                                            int32_t page, OcrCache& cache);

// Matches the query in the characters (joined with nothing between them) after Unicode
// lower-casing; matches never overlap; an empty query gives none. Characters that are not valid
// UTF-8 are left out with their boxes. Writes the "[SEARCH]" lines. Boxes in page space.
std::vector<SearchHit> match_page_chars(const std::vector<PageChar>& chars, const std::string& query,
                                        int32_t page);

// page_chars then match_page_chars.
AppResult<std::vector<SearchHit>> search_page(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc,
                                              int32_t page, const std::string& query, OcrCache& cache);

// Page space to world units: (x - ox) * 3, (y - oy) * 3 with (ox, oy) the bounds' upper left.
SearchHit to_world(const SearchHit& hit, float ox, float oy);

Json to_json(const SearchHit& hit);
Json to_json(const PageSearchResult& result);

}  // namespace kv
