/*
 * Checks how a search over an index's joined text gives each match to a page, and the locator that
 * maps a byte position to a page range. The search cases build an index in memory, run a query for
 * one page and compare offsets, mostly with snippets. The locator is compared with a plain walk
 * along the list, which states the rule both follow: the first listed range that holds the
 * position wins.
 */
#include <gtest/gtest.h>

#include <random>

#include "ingest/index_search.h"
#include "ingest/page_locator.h"

namespace kv {
namespace {

// An index whose pages hold the given texts, joined as ingestion joins them.
IngestionResult index_of(const std::vector<std::pair<int32_t, std::string>>& pages) {
  IngestionResult r;
  for (const auto& [index, text] : pages) {
    PageText p{index, text, r.text.size(), 0};
    r.text += text + "\n";
    // Taken after the newline is added, so the newline lies in the page's own range and the ranges
    // touch: alpha and beta gamma give 0 to 6 and 6 to 17.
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
  // Longer than the 30 bytes of context, so the snippet must drop the first ten: the match is at
  // 40 and its window starts at 10.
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
  // In the case with é, the match is at 32 and its window would open at 2, the second byte of é.
  // It opens at 3 instead, which leaves 29 letters before the match and keeps the snippet valid
  // UTF-8.
  for (const auto& c : cases) EXPECT_EQ(describe(search_ingested(c.index, c.page, c.query)), c.expected) << c.what;
}

TEST(SearchIngested, MatchOutsideEveryRangeCountsAsPageZero) {
  IngestionResult r;
  r.text = "loose words";
  // No range means no start to subtract, so the offset is the position in the whole text.
  EXPECT_EQ(describe(search_ingested(r, 0, "words")), "[6:loose words]");
  EXPECT_EQ(describe(search_ingested(r, 1, "words")), "");
}

TEST(SearchIngested, FiftyMatchesAtMostAndOtherPagesDoNotCount) {
  std::string many;
  for (int i = 0; i < 80; ++i) many += "ab ";
  // Page 0 holds three matches of its own. If the limit were applied before the page filter, page
  // 1 would get 47 instead of 50.
  auto index = index_of({{0, "ab ab ab"}, {1, many}});
  auto matches = search_ingested(index, 1, "AB");
  ASSERT_EQ(matches.size(), 50u);
  EXPECT_EQ(matches.front().char_offset, 0u);
  // Offsets are relative to page 1, where a match begins every 3 bytes; the fiftieth is at 147.
  EXPECT_EQ(matches.back().char_offset, 49u * 3);
}

TEST(SearchIngested, EmptyQueryMatchesEveryPositionAndEnds) {
  auto short_page = search_ingested(index_of({{0, "a\xC3\xA9"}}), 0, "");
  // a, é, the newline, and the end of the text, which lies in no range and so counts as page 0
  ASSERT_EQ(short_page.size(), 4u);
  EXPECT_EQ(short_page[1].char_offset, 1u);
  // The step from 1 to 3 shows that an empty query moves by whole characters, as é takes two
  // bytes.
  EXPECT_EQ(short_page[2].char_offset, 3u);
  EXPECT_EQ(short_page[3].char_offset, 4u);
  EXPECT_EQ(search_ingested(index_of({{0, std::string(200, 'z')}}), 0, "").size(), 50u);
  IngestionResult empty;
  // With no text at all, the end position is still a match.
  EXPECT_EQ(search_ingested(empty, 0, "").size(), 1u);
}

// Ranges as a file may hold them: out of order, overlapping, empty or outside the text. The page
// of a match is still the first one in the list whose range holds its start.
TEST(SearchIngested, RangesInAnyOrderGiveTheFirstPageInTheList) {
  auto index = [](std::string text, std::vector<PageText> pages) {
    IngestionResult r;
    r.text = std::move(text);
    r.pages = std::move(pages);
    return r;
  };
  const std::string text = "aaaa key bbbb key cccc key";  // "key" at 5, 14 and 23
  const struct {
    const char* what;
    std::vector<PageText> pages;
    int32_t page;
    std::string expected;  // [offset:...] of each match, snippets left out
  } cases[] = {
      {"ranges listed backwards", {{2, "", 18, 26}, {1, "", 9, 18}, {0, "", 0, 9}}, 1, "[5]"},
      {"an earlier entry wins over a narrower later one", {{4, "", 0, 26}, {5, "", 10, 16}}, 5, ""},
      {"a later entry holds what an earlier one does not", {{4, "", 10, 16}, {5, "", 0, 26}}, 5, "[5][23]"},
      {"a gap between ranges counts as page 0", {{3, "", 0, 9}, {7, "", 20, 26}}, 0, "[14]"},
      {"empty and reversed ranges hold nothing", {{1, "", 5, 5}, {1, "", 20, 3}, {2, "", 0, 26}}, 2, "[5][14][23]"},
      {"a range past the text's end", {{6, "", 12, 1000}}, 6, "[2][11]"},
      {"the same range twice: the first entry", {{8, "", 0, 26}, {9, "", 0, 26}}, 8, "[5][14][23]"},
  };
  // Offsets are relative to the range that won: for the range from 12 to 1000, the keys at 14 and
  // 23 give 2 and 11, while the key at 5 lies outside it and belongs to page 0.
  for (const auto& c : cases) {
    std::string got;
    for (const auto& m : search_ingested(index(text, c.pages), c.page, "KEY")) got += "[" + std::to_string(m.char_offset) + "]";
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// The first page in the list holding a position, by walking the list.
std::ptrdiff_t first_holding(const std::vector<PageText>& pages, uint64_t at) {
  // The end is exclusive, so an empty or reversed range can hold no position. The result is an
  // index into the list, not a page number.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].start_offset <= at && at < pages[i].end_offset) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

TEST(PageLocator, AgreesWithAWalkAlongTheListForPositionsInAnyOrder) {
  // The fixed seed gives the same lists on every run, so a failing round can be repeated.
  std::mt19937 rng(11);
  const struct {
    const char* what;
    bool joined;  // ranges that touch, as ingestion writes them
  } kinds[] = {{"touching ranges", true}, {"random ranges", false}};
  for (const auto& kind : kinds) {
    for (int round = 0; round < 200; ++round) {
      std::vector<PageText> pages;
      const int count = static_cast<int>(rng() % 12);
      uint64_t at = rng() % 3;
      for (int i = 0; i < count; ++i) {
        PageText p;
        p.page_index = i;
        if (kind.joined) {
          p.start_offset = at;
          // Widths run from 0 to 3, so at most 11 pages end by position 35, and the positions up
          // to 44 also test what lies past the last range.
          at += rng() % 4;  // empty pages too
          p.end_offset = at;
        } else {
          // Start and end are drawn independently, which gives overlapping, empty and reversed
          // ranges.
          p.start_offset = rng() % 40;
          p.end_offset = rng() % 40;
        }
        pages.push_back(p);
      }
      // One locator answers the whole run of positions, so an answer that wrongly depended on
      // earlier calls would show.
      PageLocator rising(pages);
      for (uint64_t position = 0; position < 45; ++position)
        ASSERT_EQ(rising.find(position), first_holding(pages, position)) << kind.what << ", round " << round << ", at " << position;
      // A fresh locator over the same list is asked for positions that jump back and forth, which
      // the rising run does not test.
      PageLocator scattered(pages);
      for (int i = 0; i < 60; ++i) {
        const uint64_t position = rng() % 45;
        ASSERT_EQ(scattered.find(position), first_holding(pages, position)) << kind.what << ", round " << round << ", at " << position;
      }
    }
  }
}

}  // namespace
}  // namespace kv
