#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "autocount/autocount_command.h"
#include "cad_sheet_symbols.h"
#include "test_support.h"

namespace kv {
namespace {

TEST(AutoCountScanZoom, InitialBudgetAndRenderLimits) {
  struct Initial {
    float w, h, zoom, scan;
  } initials[] = {{60, 30, 3, 1.6f}, {6, 6, 3, 1.75f}, {300, 300, 3, 1.0f}, {6, 6, 0.5f, 0.75f}};
  for (const auto& c : initials) EXPECT_FLOAT_EQ(initial_scan_zoom(c.w, c.h, c.zoom), c.scan) << c.w << "x" << c.h;

  float estimated = 0;
  EXPECT_NEAR(budget_scan_zoom(1.75f, {0, 0, 3456, 2592}, estimated), 0.945f, 0.001f);
  EXPECT_NEAR(estimated, 27.4e6f, 0.1e6f);
  EXPECT_FLOAT_EQ(budget_scan_zoom(1.0f, {0, 0, 10000, 10000}, estimated), 0.65f);
  EXPECT_FLOAT_EQ(budget_scan_zoom(1.0f, {0, 0, 612, 792}, estimated), 1.0f);

  // 0.65 on a 10,000 point square is 42 million pixels: above the bridge's 32 million.
  const float capped = render_limit_scan_zoom(0.65f, {0, 0, 10000, 10000});
  EXPECT_LT(capped, 0.5658f);
  EXPECT_GT(capped, 0.56f);
  EXPECT_LE(static_cast<int64_t>(10000 * capped + 0.5f) * static_cast<int64_t>(10000 * capped + 0.5f), 32000000);
  EXPECT_LE(10000 * 1.0f * render_limit_scan_zoom(1.0f, {0, 0, 40000, 100}), 16384.0f * 1.0f / 4);
  EXPECT_FLOAT_EQ(render_limit_scan_zoom(1.75f, {0, 0, 612, 792}), 1.75f);
}

// A fixture sheet's sample box and the centres of its copies, as its generator wrote them.
struct Expected {
  float x = 0, y = 0, w = 0, h = 0;
  std::vector<std::pair<float, float>> centres;
};

Expected read_expected(const std::string& name) {
  Expected e;
  std::ifstream in(test::fixture(name));
  in >> e.x >> e.y >> e.w >> e.h;
  for (float cx, cy; in >> cx >> cy;) e.centres.emplace_back(cx, cy);
  return e;
}

std::string detect_args(const Expected& e, const char* extra = "") {
  return "{\"id\":\"s\",\"pageIdx\":0,\"x\":" + std::to_string(e.x) + ",\"y\":" + std::to_string(e.y) +
         ",\"width\":" + std::to_string(e.w) + ",\"height\":" + std::to_string(e.h) + ",\"zoom\":3" + extra +
         "}";
}

// Expects every result on a copy of its own, within `tolerance` world units; answers which copies
// were found.
std::vector<bool> expect_results_on_copies(const Json& results, const Expected& e, float tolerance) {
  std::vector<bool> found(e.centres.size(), false);
  if (!results.is_array()) {
    ADD_FAILURE() << results.dump();
    return found;
  }
  for (const auto& r : results) {
    const float x = r["center"]["x"].get<float>(), y = r["center"]["y"].get<float>();
    bool matched = false;
    for (std::size_t i = 0; i < e.centres.size() && !matched; ++i) {
      if (found[i] || std::hypot(x - e.centres[i].first, y - e.centres[i].second) > tolerance) continue;
      found[i] = matched = true;
    }
    EXPECT_TRUE(matched) << "a result on no copy: " << r.dump();
  }
  return found;
}

// Each expected copy matched by one result within `tolerance` world units, and nothing else.
void expect_exactly_the_copies(const Json& results, const Expected& e, float tolerance) {
  EXPECT_EQ(results.size(), e.centres.size());
  const std::vector<bool> found = expect_results_on_copies(results, e, tolerance);
  for (std::size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(found[i]) << "copy " << i << " not found";
}

TEST(AutoCountCommand, FindsTheTwelveCopiesAndNoDistractor) {
  test::Harness h;
  ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture("symbols.pdf") + "\"}").json, "1");
  const Expected e = read_expected("symbols.txt");
  Json results = h.value("detect_count_candidates", detect_args(e, ",\"minScore\":0.62"));
  expect_exactly_the_copies(results, e, 3.0f);
  ASSERT_FALSE(results.empty());
  const Json& first = results[0];
  EXPECT_EQ(first.begin().key(), "center");
  EXPECT_EQ(first["bbox"].size(), 4u);
  EXPECT_LE(first["score"].get<float>(), 1.0f);
}

TEST(AutoCountCommand, FindsAllSixtyOnTheLargeSheet) {
  test::Harness h;
  ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture("symbols_large.pdf") + "\"}").json, "1");
  const Expected e = read_expected("symbols_large.txt");
  // The 1.14 copies are found a little off centre at this sheet's coarse scan zoom.
  expect_exactly_the_copies(h.value("detect_count_candidates", detect_args(e, ",\"minScore\":0.62")), e, 12.0f);
}

// Lamps that share the sample's circle and leads and differ only inside it (or by a hood) are
// alike to within the edge tolerance at the scan zoom, where the sample is 17 pixels across; tags
// of one outline whose numbers differ are still one kind of symbol.
TEST(AutoCountCommand, RefusesLookAlikesThatDifferOnlyInsideTheSymbolButNotTagsOfOtherNumbers) {
  for (const char* name : {"lookalikes", "tags"}) {
    test::Harness h;
    SCOPED_TRACE(name);
    const std::string sheet = name;
    ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture(sheet + ".pdf") + "\"}").json, "1");
    const Expected e = read_expected(sheet + ".txt");
    expect_exactly_the_copies(h.value("detect_count_candidates", detect_args(e, ",\"minScore\":0.62")), e, 6.0f);
  }
}

// Sheets printed by LibreCAD from its parts library (fixtures/cad): hairline symbols among double
// walls, lettering and look-alike symbols, turned and scaled copies, at the coarse scan zoom of a
// 36 x 24 in sheet (and of a letter sheet with small lamps). The benchmark reports every sheet's
// precision and recall.
TEST(AutoCountCommand, CountsHairlineSymbolsOnCadPrintedSheets) {
  struct Case {
    const char* name;
    std::size_t least_found;
  } cases[] = {{"cad_plumbing", 17}, {"cad_doors", 14}, {"cad_lights", 12}};
  for (const auto& c : cases) {
    test::Harness h;
    const std::string name = c.name;
    ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture(name + ".pdf") + "\"}").json, "1");
    const Expected e = read_expected(name + ".txt");
    SCOPED_TRACE(name);
    const std::vector<bool> found =
        expect_results_on_copies(h.value("detect_count_candidates", detect_args(e, ",\"minScore\":0.62")), e, 25.0f);
    EXPECT_GE(static_cast<std::size_t>(std::count(found.begin(), found.end(), true)), c.least_found) << name;
  }
}

// Whichever copy the estimator boxes, and however snugly, the count is the same: a turned copy as
// the sample, turned copies found from an upright sample (their turned windows are larger than the
// symbol, and the symbol must not fall between the grid's positions or behind a page's worth of
// wall and lettering windows), on a sheet turned by its page, with a loose box.
TEST(AutoCountCommand, CountsTheSameWhicheverCopyIsBoxed) {
  struct Case {
    const char* pdf;
    int32_t page;
    const char* kind;
    std::size_t copy;  // which of its kind is boxed
    cad::BoxStyle style;
    std::size_t least_found;
  } cases[] = {
      {"cad_lights", 0, "LIGHT", 1, cad::BoxStyle::Snug, 12},   // upright; finds those at 60, 90 and 120 degrees
      {"cad_lights", 0, "LIGHT", 5, cad::BoxStyle::Snug, 11},   // the copy at 60 degrees
      {"cad_lights_turned", 1, "LIGHT", 9, cad::BoxStyle::Snug, 12},
      {"cad_plumbing", 0, "WC", 2, cad::BoxStyle::Loose, 17},
      // Loose boxes around a turned copy: the windows are mostly empty, and ranked by their ink
      // count alone, hundreds of lettering and wall windows come before a copy off the grid.
      {"cad_plumbing", 0, "WC", 8, cad::BoxStyle::Loose, 17},
      {"cad_doors", 0, "DOOR", 9, cad::BoxStyle::Loose, 15},
  };
  for (const auto& c : cases) {
    const std::string pdf = c.pdf;
    SCOPED_TRACE(pdf + " page " + std::to_string(c.page) + " " + c.kind + " " + std::to_string(c.copy) + " " +
                 cad::style_name(c.style));
    test::Harness h;
    ASSERT_TRUE(h.call("open_file", R"({"id":"s","path":")" + test::fixture(pdf + ".pdf") + "\"}").ok);
    const std::string drawing = pdf == "cad_lights_turned" ? "cad_lights" : pdf;
    std::vector<cad::Symbol> copies = cad::of_kind(cad::read_symbols(test::fixture(drawing + "_symbols.txt")), c.kind);
    for (auto& s : copies) s = cad::turned(s, c.page, 612 * 3, 792 * 3);
    ASSERT_GT(copies.size(), c.copy);
    const AutoCountRect box = cad::sample_box(copies[c.copy], c.style);
    auto found = detect_count_candidates(h.state, {"s", c.page, box.x, box.y, box.width, box.height, 3, 0.62f});
    ASSERT_TRUE(found) << found.error().message();
    const cad::Score score = cad::score(*found, copies);
    EXPECT_GE(score.hits(), c.least_found);
    EXPECT_TRUE(score.false_hits.empty()) << score.false_hits.size() << " results on no copy";
  }
}

TEST(AutoCountCommand, CountsAPageTooLargeToRenderAtTheBudgetFloor) {
  // 10,000 pt square: the budget's floor 0.65 would render 42 million pixels, past the bridge's limit.
  test::Harness h;
  ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture("symbols_huge.pdf") + "\"}").json, "1");
  const Expected e = read_expected("symbols_huge.txt");
  expect_exactly_the_copies(h.value("detect_count_candidates", detect_args(e, ",\"minScore\":0.62")), e, 12.0f);
}

TEST(AutoCountCommand, RefusesBadBoxesAndDocuments) {
  test::Harness h;
  ASSERT_EQ(h.call("open_file", R"({"id":"s","path":")" + test::fixture("symbols.pdf") + "\"}").json, "1");
  struct Case {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":0,"height":30,"zoom":3,"minScore":0.62})",
       "Validation error: Invalid auto count sample region"},
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":-4,"zoom":3,"minScore":0.62})",
       "Validation error: Invalid auto count sample region"},
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":30,"zoom":0,"minScore":0.62})",
       "Validation error: Invalid auto count sample region"},
      // 1e39 is beyond a 32-bit float: it reads as infinity.
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":30,"zoom":3,"minScore":1e39})",
       "Validation error: Invalid auto count sample region"},
      {R"({"id":"s","pageIdx":0,"x":1e39,"y":10,"width":30,"height":30,"zoom":3,"minScore":0.62})",
       "Validation error: Invalid auto count sample region"},
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":8,"height":30,"zoom":3,"minScore":0.62})",
       "Validation error: Sample box is too small for auto count matching"},
      {R"({"id":"s","pageIdx":0,"x":30,"y":30,"width":60,"height":60,"zoom":3,"minScore":0.62})",
       "Validation error: Sample does not contain enough dark symbol pixels"},
      {R"({"id":"nope","pageIdx":0,"x":10,"y":10,"width":30,"height":30,"zoom":3,"minScore":0.62})",
       "Document not found: nope"},
      {R"({"id":"s","pageIdx":3,"x":10,"y":10,"width":30,"height":30,"zoom":3,"minScore":0.62})",
       "PDF operation failed: PDF operation failed: Failed to get bounds for page 3"},
      {R"({"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":30,"zoom":3})",
       "invalid args `minScore` for command `detect_count_candidates`: command detect_count_candidates missing "
       "required key minScore"},
  };
  for (const auto& c : cases) {
    Answer a = h.call("detect_count_candidates", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(Json::parse(a.json).get<std::string>(), c.error) << c.args;
  }
  h.state.documents.mark_poisoned();
  EXPECT_EQ(h.call("detect_count_candidates", cases[5].args).json, R"("Failed to acquire state lock")");
}

}  // namespace
}  // namespace kv
