#include <gtest/gtest.h>

#include "ingest/index_search.h"

namespace kv {
namespace {

// An index whose pages hold the given texts, joined as ingestion joins them.
IngestionResult index_of(const std::vector<std::pair<int32_t, std::string>>& pages) {
  IngestionResult r;
  for (const auto& [index, text] : pages) {
    PageText p{index, text, r.text.size(), 0};
    r.text += text + "\n";
    p.end_offset = r.text.size();
    r.pages.push_back(p);
  }
  return r;
}

std::string describe(const std::vector<SmartSearchMatch>& matches) {
  std::string out;
  for (const auto& m : matches) out += "[" + std::to_string(m.char_offset) + ":" + m.snippet + "]";
  return out;
}

TEST(SearchIngested, SnippetsOffsetsAndPages) {
  const std::string filler(40, 'x');
  const struct {
    const char* what;
    IngestionResult index;
    int32_t page;
    std::string query;
    std::string expected;
  } cases[] = {
      {"two matches with up to 30 bytes around", index_of({{0, "Floor Plan and plan view"}}), 0, "plan",
       "[6:Floor Plan and plan view ][15:Floor Plan and plan view ]"},
      {"a snippet stops at the end of the text", index_of({{0, filler + "end"}}), 0, "END",
       "[40:" + std::string(30, 'x') + "end ]"},
      {"offsets count from the page's range", index_of({{0, "alpha"}, {1, "beta gamma"}}), 1, "gamma",
       "[5:alpha beta gamma ]"},
      {"matches of other pages are passed over", index_of({{0, "gamma"}, {1, "beta"}}), 1, "gamma", ""},
      {"a window edge inside a character moves inward", index_of({{0, "a\xC3\xA9" + std::string(29, 'a') + "b"}}), 0,
       "b", "[32:" + std::string(29, 'a') + "b ]"},
      {"a match across pages belongs to its first page", index_of({{0, "end"}, {1, "start"}}), 0, "end\nst",
       "[0:end start ]"},
      {"case-insensitive through a final sigma", index_of({{0, "ΟΔΟΣ"}}), 0, "οδος", "[0:ΟΔΟΣ ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(search_ingested(c.index, c.page, c.query)), c.expected) << c.what;
}

TEST(SearchIngested, MatchOutsideEveryRangeCountsAsPageZero) {
  IngestionResult r;
  r.text = "loose words";
  EXPECT_EQ(describe(search_ingested(r, 0, "words")), "[6:loose words]");
  EXPECT_EQ(describe(search_ingested(r, 1, "words")), "");
}

TEST(SearchIngested, FiftyMatchesAtMostAndOtherPagesDoNotCount) {
  std::string many;
  for (int i = 0; i < 80; ++i) many += "ab ";
  auto index = index_of({{0, "ab ab ab"}, {1, many}});
  auto matches = search_ingested(index, 1, "AB");
  ASSERT_EQ(matches.size(), 50u);
  EXPECT_EQ(matches.front().char_offset, 0u);
  EXPECT_EQ(matches.back().char_offset, 49u * 3);
}

TEST(SearchIngested, EmptyQueryMatchesEveryPositionAndEnds) {
  auto short_page = search_ingested(index_of({{0, "a\xC3\xA9"}}), 0, "");
  // a, é, the newline, and the end of the text, which lies in no range and so counts as page 0
  ASSERT_EQ(short_page.size(), 4u);
  EXPECT_EQ(short_page[1].char_offset, 1u);
  EXPECT_EQ(short_page[2].char_offset, 3u);
  EXPECT_EQ(short_page[3].char_offset, 4u);
  EXPECT_EQ(search_ingested(index_of({{0, std::string(200, 'z')}}), 0, "").size(), 50u);
  IngestionResult empty;
  EXPECT_EQ(search_ingested(empty, 0, "").size(), 1u);
}

}  // namespace
}  // namespace kv
