/*
 * Finds a query in an ingested document's text without regard to case and returns the matches on
 * one page, each with a short piece of surrounding text. The search runs over a lowered copy of
 * the whole text, and each match is mapped back to the original before its page is looked up.
 */
#include "ingest/index_search.h"

#include <algorithm>

#include "ingest/page_locator.h"
#include "text/lower_case.h"
#include "text/utf8_text.h"

namespace kv {

namespace {

constexpr std::size_t kSnippetReach = 30;

struct PageHit {
  int32_t page = 0;
  uint64_t offset = 0;
};

PageHit page_of(const std::vector<PageText>& pages, PageLocator& locator, uint64_t s) {
  const std::ptrdiff_t i = locator.find(s);
  // A match that no page covers is counted as page 0, with its offset from the start of the whole
  // text.
  if (i < 0) return {0, s};
  const PageText& p = pages[static_cast<std::size_t>(i)];
  return {p.page_index, s - p.start_offset};
}

std::string snippet(std::string_view text, std::size_t s, std::size_t e) {
  // The start moves forward and the end back to a character boundary, so no character is split.
  // For a match at 40 to 45 the limits are 10 and 75.
  const std::size_t from = ceil_char_boundary(text, s > kSnippetReach ? s - kSnippetReach : 0);
  const std::size_t to = floor_char_boundary(text, std::min(e + kSnippetReach, text.size()));
  std::string out(text.substr(from, to > from ? to - from : 0));
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

}  // namespace

std::vector<SmartSearchMatch> search_ingested(const IngestionResult& index, int32_t page_idx,
                                              const std::string& query) {
  std::vector<SmartSearchMatch> out;
  const LowerCased lowered = lower_case_mapped(index.text);
  const std::string needle = lower_case(query);
  const std::string_view text = index.text;
  PageLocator locator(index.pages);
  for_each_match(lowered.text, needle, [&](std::size_t begin, std::size_t end) {
    // Lowering can change a character's byte length, so positions go through the source map. The
    // end adds the full length of the last matched character.
    const std::size_t s = lowered.source[begin];
    const std::size_t e = end > begin ? lowered.source[end - 1] + char_length_at(text, lowered.source[end - 1]) : s;
    const PageHit hit = page_of(index.pages, locator, s);
    // Matches on other pages are passed over and do not count towards the limit.
    if (hit.page != page_idx) return true;
    out.push_back(SmartSearchMatch{snippet(text, s, std::min(e, text.size())), page_idx, hit.offset});
    return out.size() < kMaxIndexMatches;
  });
  return out;
}

Json to_json(const IndexSearchResult& r) {
  Json matches = Json::array();
  for (const auto& m : r.matches) {
    Json item = Json::object();
    item["snippet"] = m.snippet;
    item["page_index"] = m.page_index;
    item["char_offset"] = m.char_offset;
    matches.push_back(std::move(item));
  }
  Json out = Json::object();
  out["doc_id"] = r.doc_id;
  out["matches"] = std::move(matches);
  return out;
}

}  // namespace kv
