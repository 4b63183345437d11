#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "ocr/ocr_cache.h"
#include "pdf/doc_state.h"
#include "pdf/document_lookup.h"
#include "search/page_search.h"
#include "test_support.h"

namespace kv {
namespace {

// Characters 10 points wide side by side, one line.
std::vector<PageChar> line_of(const std::vector<std::string>& chars) {
  std::vector<PageChar> out;
  float x = 0;
  for (const auto& c : chars) {
    out.push_back(PageChar{c, x, 0, x + 10, 12});
    x += 10;
  }
  return out;
}

std::vector<std::string> letters(const std::string& ascii) {
  std::vector<std::string> out;
  for (char c : ascii) out.emplace_back(1, c);
  return out;
}

// Hits as "x0-x1" spans.
std::string spans(const std::vector<SearchHit>& hits) {
  std::string out;
  for (const auto& h : hits) {
    if (!out.empty()) out += " ";
    out += std::to_string(static_cast<int>(h.ul[0])) + "-" + std::to_string(static_cast<int>(h.lr[0]));
  }
  return out;
}

TEST(MatchPageChars, LiteralCaseInsensitiveNonOverlapping) {
  const struct {
    std::vector<std::string> text;
    std::string query;
    std::string expected;
  } cases[] = {
      {letters("ABAB"), "ab", "0-20 20-40"},
      {letters("aaa"), "aa", "0-20"},
      {letters("Floor"), "FLOOR", "0-50"},
      {{"\xC3\xA9"}, "e", ""},                       // é does not match e
      {letters("endPlan"), "dp", "20-40"},            // lines joined with nothing between them
      {letters("a  b"), "a b", ""},                   // runs of blanks are not folded
      {{"\xC4\xB0", "x"}, "x", "10-20"},              // İ lower-cases to two code points
      {{"\xC4\xB0", "x"}, "i", "0-10"},
      {{"\xCE\x9F", "\xCE\xA3"}, "\xCF\x82", "10-20"},  // ΟΣ: a final sigma
      {{"a", "\xFF", "b"}, "ab", "0-30"},             // invalid UTF-8 is dropped, so a and b touch
      {letters("abc"), "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(spans(match_page_chars(line_of(c.text), c.query, 0)), c.expected) << c.query;
}

TEST(MatchPageChars, BoxIsTheUnionAndIgnoresNaN) {
  std::vector<PageChar> chars = {{"a", 5, 2, 9, 14}, {"b", NAN, 1, 20, NAN}, {"c", 1, 3, 4, 4}};
  auto hits = match_page_chars(chars, "abc", 0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].ul, (Point2{1, 1}));
  EXPECT_EQ(hits[0].ur, (Point2{20, 1}));
  EXPECT_EQ(hits[0].lr, (Point2{20, 14}));
  EXPECT_EQ(hits[0].ll, (Point2{1, 14}));
}

// Text that runs down or up the sheet (a turned page, a vertical label): a quad's upper-left corner
// is then not its smallest x or y, and the box must still hold every letter of the match.
TEST(MatchPageChars, BoxHoldsEveryLetterOfTurnedText) {
  const struct {
    const char* turn;
    std::vector<PageChar> chars;  // "ab": its quads' upper-left and lower-right corners
  } cases[] = {
      {"0", {{"a", 0, 0, 10, 12}, {"b", 10, 0, 20, 12}}},
      {"90", {{"a", 12, 0, 0, 10}, {"b", 12, 10, 0, 20}}},
      {"180", {{"a", 20, 12, 10, 0}, {"b", 10, 12, 0, 0}}},
      {"270", {{"a", 0, 20, 12, 10}, {"b", 0, 10, 12, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turn);
    auto hits = match_page_chars(c.chars, "ab", 0);
    ASSERT_EQ(hits.size(), 1u);
    const bool across = std::string(c.turn) == "0" || std::string(c.turn) == "180";
    EXPECT_EQ(hits[0].ul, (Point2{0, 0}));
    EXPECT_EQ(hits[0].lr, across ? (Point2{20, 12}) : (Point2{12, 20}));
    EXPECT_EQ(hits[0].ur, (Point2{hits[0].lr[0], 0}));
    EXPECT_EQ(hits[0].ll, (Point2{0, hits[0].lr[1]}));
  }
}

TEST(SearchHitJson, WorldUnitsFromTheBoundsOriginAndNullForNonFinite) {
  SearchHit h{{10, 20}, {12.5f, 20}, {12.5f, INFINITY}, {10, NAN}};
  EXPECT_EQ(dump_json(to_json(to_world(h, 10, 20))), R"({"ul":[0.0,0.0],"ur":[7.5,0.0],"lr":[7.5,null],"ll":[0.0,null]})");
}

TEST(SearchPage, TextLayerHitsInWorldUnits) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "t"}, {"path", test::fixture("text.pdf")}})).ok);
  Json hits = h.value("search_page", R"({"id":"t","pageIdx":0,"query":"PLAN"})");
  ASSERT_EQ(hits.size(), 2u);
  // "Floor Plan" has its baseline at y 700 in 12 pt: the box sits just above it, in points x 3.
  for (const auto& hit : hits) {
    EXPECT_GT(hit["ul"][1].get<float>(), 680 * 3);
    EXPECT_LT(hit["lr"][1].get<float>(), 706 * 3);
  }
  EXPECT_LT(hits[0]["lr"][0].get<float>(), hits[1]["ul"][0].get<float>());
  Json doc = h.value("search_document", R"({"id":"t","query":"page"})");
  ASSERT_EQ(doc.size(), 1u);
  EXPECT_EQ(doc[0]["page_idx"], 1);
  EXPECT_EQ(doc[0]["hits"].size(), 1u);
}

// A page stored with /Rotate 90: its text layer runs down the displayed page, and the hit must be
// the box of the title's letters there, upper-left corner first.
TEST(SearchPage, TextLayerHitOnATurnedPageCoversTheLetters) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "r"}, {"path", test::fixture("rotated.pdf")}})).ok);
  Json hits = h.value("search_page", R"({"id":"r","pageIdx":0,"query":"rotated sheet"})");
  ASSERT_EQ(hits.size(), 1u) << hits.dump();
  // "Rotated sheet" in 18 pt from (300, 500) of the MediaBox [100 100 712 892]: on the turned page
  // its baseline is x 400 and the letters run down from y 200 for about 110 points.
  const float x0 = hits[0]["ul"][0].get<float>() / 3, y0 = hits[0]["ul"][1].get<float>() / 3;
  const float x1 = hits[0]["lr"][0].get<float>() / 3, y1 = hits[0]["lr"][1].get<float>() / 3;
  EXPECT_NEAR(x0, 396, 4) << hits.dump();
  EXPECT_NEAR(x1, 418, 4) << hits.dump();
  EXPECT_NEAR(y0, 200, 2) << hits.dump();
  EXPECT_NEAR(y1, 310, 12) << hits.dump();
  EXPECT_EQ(hits[0]["ur"], Json::array({hits[0]["lr"][0], hits[0]["ul"][1]}));
  EXPECT_EQ(hits[0]["ll"], Json::array({hits[0]["ul"][0], hits[0]["lr"][1]}));
}

TEST(SearchPage, ScannedPageIsSearchedInItsOcrTextOnceWhileTheHandleStays) {
  test::Harness h;
  const std::string open = dump_json(Json{{"id", "s"}, {"path", test::fixture("scanned.pdf")}});
  ASSERT_TRUE(h.call("open_file", open).ok);
  Json hits = h.value("search_page", R"({"id":"s","pageIdx":0,"query":"floor"})");
  ASSERT_EQ(hits.size(), 1u);
  // "FLOOR" in 36 pt Helvetica from x 72 on the baseline y 142: glyphs span about 74.8-194 x 116-142.
  const float expected[4] = {74.8f, 116.2f, 194.0f, 142.0f};
  const float got[4] = {hits[0]["ul"][0].get<float>() / 3, hits[0]["ul"][1].get<float>() / 3,
                        hits[0]["lr"][0].get<float>() / 3, hits[0]["lr"][1].get<float>() / 3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 4.0f) << i;

  auto doc = shared_document(h.state, "s");
  ASSERT_TRUE(doc);
  EXPECT_NE(h.state.ocr_cache->find("s", *doc, 0), nullptr);
  ASSERT_TRUE(h.call("open_file", open).ok);  // a replaced document leaves the old result stale
  auto replaced = shared_document(h.state, "s");
  EXPECT_EQ(h.state.ocr_cache->find("s", *replaced, 0), nullptr);
}

// A sheet turned in the set is read the right way up: the hit lies on the title's letters, long
// along the line they run in.
TEST(SearchPage, TurnedCadSheetsAreSearchedInTheirOcrTextWithBoxesOnTheLetters) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "t"}, {"path", test::fixture("cad_lights_turned.pdf")}})).ok);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns * 90);
    Json hits = h.value("search_page", dump_json(Json{{"id", "t"}, {"pageIdx", turns}, {"query", "lighting"}}));
    ASSERT_EQ(hits.size(), 1u) << hits.dump();
    const float x0 = hits[0]["ul"][0], y0 = hits[0]["ul"][1], x1 = hits[0]["lr"][0], y1 = hits[0]["lr"][1];
    const test::WorldBox b = test::turned_lights_box(test::kLightsTitleBlock, turns);
    EXPECT_TRUE(x0 >= b.x && x1 <= b.x + b.width && y0 >= b.y && y1 <= b.y + b.height) << hits.dump();
    const float along = turns % 2 ? y1 - y0 : x1 - x0, across = turns % 2 ? x1 - x0 : y1 - y0;
    EXPECT_GT(across, 10.0f) << hits.dump();
    EXPECT_GT(along, 3 * across) << hits.dump();
  }
}

// A scanned sheet fed any way into the scanner is read the right way up: its title is found on
// its letters, and the small print of its notes reads as well.
TEST(SearchPage, TurnedScannedSheetsAreReadTheRightWayUp) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "s"}, {"path", test::fixture("scanned_sheet_turned.pdf")}})).ok);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns * 90);
    const std::string page = dump_json(Json{{"id", "s"}, {"pageIdx", turns}, {"query", "electrical schedule"}});
    Json hits = h.value("search_page", page);
    ASSERT_EQ(hits.size(), 1u) << hits.dump();
    const float x0 = hits[0]["ul"][0], y0 = hits[0]["ul"][1], x1 = hits[0]["lr"][0], y1 = hits[0]["lr"][1];
    const test::WorldBox b = test::turned_box(test::kScannedScheduleTitle, 2592, 1728, turns);
    EXPECT_TRUE(x0 >= b.x && x1 <= b.x + b.width && y0 >= b.y && y1 <= b.y + b.height) << hits.dump();
    const float along = turns % 2 ? y1 - y0 : x1 - x0, across = turns % 2 ? x1 - x0 : y1 - y0;
    EXPECT_GT(along, 3 * across) << hits.dump();
    Json notes = h.value("search_page", dump_json(Json{{"id", "s"}, {"pageIdx", turns}, {"query", "luminaire"}}));
    EXPECT_EQ(notes.size(), 1u) << notes.dump();
  }
}

// The letters of "PLAN" in the title block of the LibreCAD door plan (from (2081, 1542) to
// (2136, 1560) in points), in world units.
constexpr test::WorldBox kDoorPlanTitleWord{6243.0f, 4626.0f, 165.0f, 54.0f};

// A box of the straight sheet as it lies on a page of scanned_cad_skewed.pdf, in world units:
// turned by the scan's skew (counter-clockwise on the sheet, about its centre), then by the
// page's quarter turns; the bounding box of the result.
test::WorldBox skewed_box(const test::WorldBox& b, float degrees, int quarter_turns) {
  const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = 1296, cy = 864;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const double wx : {b.x, b.x + b.width})
    for (const double wy : {b.y, b.y + b.height}) {
      // Page space is y down: counter-clockwise on the sheet is (dx, dy) -> (dx c + dy s, dy c - dx s).
      const double dx = wx / 3 - cx, dy = wy / 3 - cy;
      const double rx = cx + dx * c + dy * s, ry = cy + dy * c - dx * s;
      x0 = std::min(x0, rx), x1 = std::max(x1, rx), y0 = std::min(y0, ry), y1 = std::max(y1, ry);
    }
  const test::WorldBox skewed{static_cast<float>(x0 * 3), static_cast<float>(y0 * 3), static_cast<float>((x1 - x0) * 3),
                              static_cast<float>((y1 - y0) * 3)};
  return test::turned_box(skewed, 2592, 1728, quarter_turns);
}

// The words of three letters or more in a text, each once.
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  for (const char ch : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      continue;
    }
    if (word.size() >= 3) out.insert(word);
    word.clear();
  }
  return out;
}

// A CAD sheet scanned a degree or two off, upright or turned, is searched in the text its index
// holds: every word of the index's page is found by the page search as often, and a title-block
// word's highlight covers the word where the page shows it (the boxes are turned back with the
// straightening: left straight, they would miss an edge of it by up to a word's height).
TEST(SearchPage, CrookedScansFindWhatTheIndexFindsWithBoxesOnTheWords) {
  test::TempDir dir;
  test::Harness h(dir.path());
  const std::string pdf = test::fixture("scanned_cad_skewed.pdf");
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "k"}, {"path", pdf}})).ok);
  const Json index = h.value("ingest_file", dump_json(Json{{"id", "k"}, {"path", pdf}}));
  ASSERT_TRUE(index.is_object()) << index;
  const struct {
    float degrees;
    int turns;
  } pages[] = {{1.2f, 0}, {1.8f, 0}, {1.2f, 1}};
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const std::set<std::string> words = words_of(index["pages"][page]["text"]);
    EXPECT_TRUE(words.count("plan") && words.count("checked")) << index["pages"][page]["text"];  // the fixture reads
    for (const std::string& word : words) {
      const Json args{{"id", "k"}, {"docId", "k"}, {"pageIdx", page}, {"query", word}};
      const Json indexed = h.value("search_index", dump_json(args));
      const Json hits = h.value("search_page", dump_json(args));
      ASSERT_TRUE(indexed.is_object() && hits.is_array()) << indexed << hits;
      EXPECT_EQ(hits.size(), indexed["matches"].size()) << word << ": " << hits.dump();
    }
    const Json title = h.value("search_page", dump_json(Json{{"id", "k"}, {"pageIdx", page}, {"query", "plan"}}));
    ASSERT_EQ(title.size(), 1u) << title.dump();
    const float x0 = title[0]["ul"][0], y0 = title[0]["ul"][1], x1 = title[0]["lr"][0], y1 = title[0]["lr"][1];
    const test::WorldBox b = skewed_box(kDoorPlanTitleWord, pages[page].degrees, pages[page].turns);
    const float inside = 12, outside = 90;  // 4 and 30 points: the boxes of a speckled scan are loose
    EXPECT_TRUE(x0 <= b.x + inside && y0 <= b.y + inside && x1 >= b.x + b.width - inside &&
                y1 >= b.y + b.height - inside)
        << title.dump() << " does not cover " << b.x << "," << b.y << " " << b.width << "x" << b.height;
    EXPECT_TRUE(x0 >= b.x - outside && y0 >= b.y - outside && x1 <= b.x + b.width + outside &&
                y1 <= b.y + b.height + outside)
        << title.dump() << " reaches far beyond " << b.x << "," << b.y << " " << b.width << "x" << b.height;
  }
}

}  // namespace
}  // namespace kv
