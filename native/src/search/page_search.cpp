/*
 * Finds a query in the characters of one page and gives a box for each match. The characters come
 * from the page's text layer; when that has none they come from a cached OCR result, or else from
 * a new OCR run whose result is then cached. They are joined into one string and matched in lower
 * case, and each match is traced back through two byte maps to the characters whose boxes it
 * unites. The boxes can then be scaled to world units and written as JSON.
 */
#include "search/page_search.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ocr/page_ocr.h"
#include "pdf/mupdf_bridge_text.h"
#include "text/lower_case.h"
#include "text/utf8_text.h"

namespace kv {

namespace {

constexpr float kPageOcrScale = 4.0f;

// Flattens blocks and lines in their stored order, leaving out empty characters and those whose
// first byte is below 32. The cast to unsigned matters: as signed chars the lead bytes of
// multi-byte UTF-8 would be negative and fail the test.
std::vector<PageChar> from_ocr(const OcrPage& page) {
  std::vector<PageChar> out;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines)
      for (const auto& c : line.chars)
        if (!c.utf8.empty() && static_cast<unsigned char>(c.utf8[0]) >= 32)
          out.push_back(PageChar{c.utf8, c.x0, c.y0, c.x1, c.y1});
  return out;
}

AppResult<std::vector<PageChar>> text_layer_chars(MuPdfDoc& doc, int32_t page) {
  return doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<std::vector<PageChar>> {
    PageTextChar* records = nullptr;
    const int count = mupdf_get_page_text_chars(ctx, d, page, &records);
    // Frees the records on every way out of the lambda, including the early return and an
    // exception from growing the vector.
    struct Release {
      PageTextChar* p;
      ~Release() { mupdf_free_text_chars(p); }
    } release{records};
    std::vector<PageChar> out;
    // A count below 1 gives an empty list rather than an error, so page_chars goes on to OCR.
    if (count < 1 || !records) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const PageTextChar& r = records[i];
      // The length is bounded by the array as well as by a NUL, since a character may fill all of
      // utf8.
      size_t n = 0;
      while (n < sizeof r.utf8 && r.utf8[n]) ++n;
      out.push_back(PageChar{std::string(r.utf8, n), r.x0, r.y0, r.x1, r.y1});
    }
    return out;
  });
}

// Widens [lo, hi] by both corner coordinates of a character: on a turned page, or for text that
// runs up or down the sheet, the quad's upper-left corner is not its smallest x or y.
void widen(float& lo, float& hi, float a, float b) {
  for (float v : {a, b}) {
    if (std::isnan(v)) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
}

}  // namespace

AppResult<std::vector<PageChar>> page_chars(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc,
                                            int32_t page, OcrCache& cache) {
  auto chars = text_layer_chars(*doc, page);
  // Errors and a non-empty text layer are both returned as they are; only an empty success goes
  // on.
  if (!chars || !chars->empty()) return chars;
  if (auto cached = cache.find(id, doc, page)) return from_ocr(*cached);
  auto bounds = doc->get_page_bounds(page);
  if (!bounds) return std::vector<PageChar>();  // a page MuPDF cannot load has no characters
  const PageRect rect{(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]};
  auto ocr = ocr_rect(*doc, page, rect, fit_scale(rect, kPageOcrScale), OcrLayout::Page);
  if (!ocr) return unexpected(ocr.error());
  // Nothing is cached in this case, so a later call that gets here runs OCR again.
  if (!*ocr) return std::vector<PageChar>();
  auto result = std::make_shared<const OcrPage>(std::move(**ocr));
  cache.store(id, doc, page, result);
  return from_ocr(*result);
}

std::vector<SearchHit> match_page_chars(const std::vector<PageChar>& chars, const std::string& query,
                                        int32_t page) {
  std::vector<SearchHit> hits;
  if (chars.empty()) {
    std::printf("[SEARCH] No characters found on page %d\n", page);
    std::fflush(stdout);
    return hits;
  }
  std::string text;
  std::vector<const PageChar*> kept;         // the characters that made it into the text
  std::vector<size_t> char_of_byte;          // text byte -> index into kept
  for (const auto& c : chars) {
    if (!is_valid_utf8(c.utf8)) continue;
    text += c.utf8;
    // Only the newly added bytes receive kept.size(), the index this character gets from the
    // push_back below, so the order matters. For "a" then "é" the map is 0, 1, 1.
    char_of_byte.resize(text.size(), kept.size());
    kept.push_back(&c);
  }
  std::printf("[SEARCH] Page %d: %zu chars, searching for '%s'\n", page, chars.size(), query.c_str());
  // An empty match would have no last byte for end - 1 to name.
  if (!query.empty()) {
    // Lower-casing can change byte lengths, so positions in the lowered text must go through
    // lowered.source before they index char_of_byte. The Kelvin sign, for one, takes 3 bytes but
    // its lower case k takes one.
    const LowerCased lowered = lower_case_mapped(text);
    const std::string needle = lower_case(query);
    for_each_match(lowered.text, needle, [&](size_t begin, size_t end) {
      const size_t first = char_of_byte[lowered.source[begin]];
      // end is exclusive. Every byte of a character maps to the same index, so it does not matter
      // which of its bytes the match ends on.
      const size_t last = char_of_byte[lowered.source[end - 1]];
      // The limits start inverted, so the first coordinate seen replaces both. A match that runs
      // over a line break gets one box around all its characters.
      float x0 = std::numeric_limits<float>::max(), y0 = x0;
      float x1 = -std::numeric_limits<float>::max(), y1 = x1;
      for (size_t i = first; i <= last; ++i) {
        widen(x0, x1, kept[i]->x0, kept[i]->x1);
        widen(y0, y1, kept[i]->y0, kept[i]->y1);
      }
      std::printf("[SEARCH DEBUG] Match '%s' raw bbox: (%.1f, %.1f) - (%.1f, %.1f)\n", query.c_str(), x0, y0, x1,
                  y1);
      hits.push_back(SearchHit{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
      return true;
    });
  }
  std::printf("[SEARCH] Found %zu matches for '%s' on page %d\n", hits.size(), query.c_str(), page);
  std::fflush(stdout);
  return hits;
}

AppResult<std::vector<SearchHit>> search_page(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc,
                                              int32_t page, const std::string& query, OcrCache& cache) {
  auto chars = page_chars(id, doc, page, cache);
  if (!chars) return unexpected(chars.error());
  return match_page_chars(*chars, query, page);
}

SearchHit to_world(const SearchHit& hit, float ox, float oy) {
  // With ox = 10, an x of 30 becomes 60.
  auto w = [&](const Point2& p) { return Point2{(p[0] - ox) * 3.0f, (p[1] - oy) * 3.0f}; };
  return SearchHit{w(hit.ul), w(hit.ur), w(hit.lr), w(hit.ll)};
}

Json to_json(const SearchHit& hit) {
  auto p = [](const Point2& v) { return Json::array({json_f32(v[0]), json_f32(v[1])}); };
  Json out = Json::object();
  out["ul"] = p(hit.ul);
  out["ur"] = p(hit.ur);
  out["lr"] = p(hit.lr);
  out["ll"] = p(hit.ll);
  return out;
}

Json to_json(const PageSearchResult& result) {
  Json hits = Json::array();
  for (const auto& h : result.hits) hits.push_back(to_json(h));
  Json out = Json::object();
  out["page_idx"] = result.page_idx;
  out["hits"] = std::move(hits);
  return out;
}

}  // namespace kv
