/*
 * Checks the arithmetic that places markups on exported pages: which page a key means, how large a
 * stamp image must be, and where the vector pass puts boxes and texts. Tests write markups as
 * JSON, markups_of turns them into MarkupData, and refs makes the list of pointers that the export
 * functions take. Text width comes from fake_measure, so expected positions can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "export/page_groups.h"
#include "export/stamp_rect.h"
#include "export/vector_pass.h"

namespace kv {
namespace {

using commands::MarkupData;

// read_json returns a message on failure and nothing on success, hence the EXPECT_FALSE.
std::vector<MarkupData> markups_of(const std::string& json) {
  std::vector<MarkupData> out;
  auto err = read_json(Json::parse(json), out);
  EXPECT_FALSE(err) << *err;
  return out;
}

// The result points into the given list, which must therefore outlive it and not be resized
// meanwhile.
Markups refs(const std::vector<MarkupData>& list) {
  Markups out;
  for (const auto& m : list) out.push_back(&m);
  return out;
}

std::vector<std::string> ids(const Markups& list) {
  std::vector<std::string> out;
  for (const auto* m : list) out.push_back(m->id);
  return out;
}

// The page is the number after the last colon, so "x:y:12" gives 12. A key without a colon may be
// the number itself, and otherwise means page 0, while a bad number after a colon gives no page.
// One sign is allowed, blanks are not, and 2147483648 is one past the int32_t range.
TEST(ExportPages, PageKeys) {
  const struct {
    const char* key;
    std::optional<int32_t> page;
  } cases[] = {
      {"doc-a:3", 3},
      {"x:y:12", 12},
      {"7", 7},
      {"plan", 0},
      {"doc:abc", std::nullopt},
      {"doc:+2", 2},
      {"doc:-1", -1},
      {"doc:", std::nullopt},
      {"doc:+-1", std::nullopt},
      {"doc: 1", std::nullopt},
      {"doc:2147483648", std::nullopt},
      {"-4", -4},
  };
  for (const auto& c : cases) EXPECT_EQ(page_index_of_key(c.key), c.page) << c.key;
}

TEST(ExportPages, GroupsInKeyOrderWithDefaultsLastAndHiddenLeftOut) {
  commands::MarkupsByKey by_key;
  auto err = read_json(Json::parse(R"({
    "d1:3": [{"id":"a","type":"area","paths":[],"properties":{}},
             {"id":"h","type":"area","paths":[],"properties":{"hidden":true}}],
    "default": [{"id":"z","type":"note","paths":[],"properties":{"hidden":"yes"}}],
    "d2:3": [{"id":"b","type":"count","paths":[],"properties":{"hidden":1}}],
    "d1:bad": [{"id":"x","type":"area","paths":[],"properties":{}}],
    "5": [{"id":"c","type":"area","paths":[],"properties":null}]
  })"),
                       by_key);
  ASSERT_FALSE(err) << *err;
  const PageGroups g = group_markups(by_key);
  // Keys of two documents meet on page 3, with the default markup after them. "h" is gone, but "b"
  // and "z" stay because `hidden` counts only as a real true, not as 1 or "yes".
  EXPECT_EQ(ids(g.list_for(3)), (std::vector<std::string>{"a", "b", "z"}));
  EXPECT_EQ(ids(g.list_for(5)), (std::vector<std::string>{"c", "z"}));
  // No key names page 0, yet the default markups are still returned for it.
  EXPECT_EQ(ids(g.list_for(0)), (std::vector<std::string>{"z"}));
}

TEST(ExportPages, StampRectangleAndCanvas) {
  auto one = markups_of(R"([{"id":"c","type":"count","paths":[[[300,300]]],"properties":{"symbolSize":20}}])");
  auto b = stamp_bounds(refs(one));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->points, (WorldRect{300, 300, 300, 300}));
  EXPECT_EQ(b->expanded, (WorldRect{250, 250, 350, 350}));
  const StampCanvas c = stamp_canvas(b->expanded);
  EXPECT_EQ(c.width, 100u);
  EXPECT_EQ(c.height, 100u);
  EXPECT_EQ(c.scale_x, 1);

  auto custom = markups_of(R"([{"id":"c","type":"count","paths":[[[300,300]]],"properties":{"exportWidth":100}},
                               {"id":"r","type":"ruler","paths":[[[0,0],[10,0]]],"properties":{}}])");
  // The margin is not the same on each side: the box starts 60 before the ruler's first point at
  // 0, but ends 110 right of and 80 below the count's point at 300.
  EXPECT_EQ(stamp_bounds(refs(custom))->expanded, (WorldRect{-60, -60, 410, 380}));
  // A path without points gives no bounds, rather than an empty rectangle at the origin.
  auto empty = markups_of(R"([{"id":"e","type":"area","paths":[[]],"properties":{}}])");
  EXPECT_FALSE(stamp_bounds(refs(empty)));

  // A size within the limits is rounded up, 100.5 to 101. An oversized one shrinks by one factor
  // and is cut down: 40000 becomes 32767, a factor of 0.819, so 100 becomes 81.9 and then 81.
  // Infinite sides give a 0 by 0 canvas.
  const struct {
    WorldRect rect;
    uint32_t width, height;
  } big[] = {
      {{0, 0, 100.5, 40}, 101, 40},
      {{0, 0, 40000, 100}, 32767, 81},
      {{0, 0, 20000, 20000}, 10954, 10954},
      {{0, 0, INFINITY, 10}, 0, 0},
      {{-INFINITY, 0, 10, 10}, 0, 0},
  };
  for (const auto& c : big) {
    const StampCanvas s = stamp_canvas(c.rect);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    // The rectangles tested here start at 0, so x1 and y1 are their width and height. The scales
    // follow the cut pixel sizes and so may differ: 32767 / 40000 is 0.8192, but 81 / 100 is 0.81.
    if (std::isfinite(c.rect.x1 - c.rect.x0) && (c.rect.x1 > kMaxStampSide || c.rect.x1 * c.rect.y1 > kMaxStampPixels)) {
      EXPECT_DOUBLE_EQ(s.scale_x, s.width / c.rect.x1);
      EXPECT_DOUBLE_EQ(s.scale_y, s.height / c.rect.y1);
    }
  }
}

// A thick stroke reaches half its width past its points; the stamp must hold all of it, round
// caps included, whichever key carries the width.
TEST(ExportPages, StampMarginGrowsWithTheStrokeWidth) {
  // The margins fit half the width plus 10, with 20 when no width is given: 100 gives 60. A
  // negative width counts by its size, so -80 gives 50.
  const struct {
    const char* props;
    double margin;
  } cases[] = {
      {R"({})", 20},
      {R"({"lineThickness":40})", 30},
      {R"({"lineThickness":100})", 60},
      {R"({"thickness":100})", 60},
      {R"({"lineWidth":-80})", 50},
  };
  for (const auto& c : cases) {
    auto line = markups_of(std::string(R"([{"id":"l","type":"linear","paths":[[[0,0],[1000,0]]],"properties":)") +
                           c.props + "}]");
    auto b = stamp_bounds(refs(line));
    ASSERT_TRUE(b) << c.props;
    EXPECT_EQ(b->expanded, (WorldRect{-c.margin, -c.margin, 1000 + c.margin, c.margin})) << c.props;
  }
  auto thick = markups_of(R"([{"id":"l","type":"linear","paths":[[[0,0],[1000,0]]],
                               "properties":{"lineThickness":100,"color":"#000000"}}])");
  // This is (-60, -60, 1060, 60) at scale 1, so subtracting its corner turns a world point into a
  // pixel: (500, -48) is pixel (560, 12).
  const WorldRect r = stamp_bounds(refs(thick))->expanded;
  auto image = render_markups(stamp_canvas(r), refs(thick));
  ASSERT_TRUE(image) << image.error();
  // The round cap's far edge (45 units past each end) and the stroke's top edge are inked.
  for (const auto& [x, y] : {std::pair{-45.0, 0.0}, {1045.0, 0.0}, {500.0, -48.0}, {500.0, 48.0}})
    EXPECT_GT(image->pixel(static_cast<int>(x - r.x0), static_cast<int>(y - r.y0)).a, 200) << x << "," << y;
}

// Measures every text as 6 points per byte at any size.
float fake_measure(const std::string& text, float) { return 6.f * static_cast<float>(text.size()); }

// The markups are kept in a static because refs only points at them. They outlive the call, but
// the next call replaces them.
std::vector<VectorOp> ops_of(const std::string& json, bool labels = true) {
  static std::vector<MarkupData> keep;
  keep = markups_of(json);
  return vector_ops(refs(keep), labels, fake_measure);
}

// at and std::get throw on a missing or different kind of op, so a wrong sequence fails the test.
const RectOp& rect_at(const std::vector<VectorOp>& ops, size_t i) { return std::get<RectOp>(ops.at(i)); }
const TextOp& text_at(const std::vector<VectorOp>& ops, size_t i) { return std::get<TextOp>(ops.at(i)); }

// World units are divided by 3 on the page: this box starts at 50 / 3 = 16.6667 and measures 100
// by 133.3333 before it grows.
std::string legend(const std::string& props) {
  return R"([{"id":"g","type":"legend","paths":[[[50,50],[350,50],[350,450],[50,450]]],"properties":)" + props + "}]";
}

TEST(ExportVectorPass, LegendBoxGrowsToItsContent) {
  auto ops = ops_of(legend(R"({"fontSize":12})"));
  ASSERT_EQ(ops.size(), 4u);  // background, border, title, rule
  const RectOp& bg = rect_at(ops, 0);
  EXPECT_NEAR(bg.x, 16.6667, 1e-3);
  EXPECT_NEAR(bg.y, 16.6667, 1e-3);
  // Wider than the 100 given: the sum for `w` in the next test, with a swatch of 0.85 * 12 = 10.2.
  // The height already suffices and stays.
  EXPECT_NEAR(bg.w, 148.75, 1e-3);
  EXPECT_NEAR(bg.h, 133.3333, 1e-3);
  EXPECT_EQ(bg.colour, (Rgb{1, 1, 0}));
  EXPECT_NEAR(bg.alpha, 0.9, 1e-6);
  EXPECT_FALSE(rect_at(ops, 1).fill);
  EXPECT_NEAR(rect_at(ops, 1).line_width, 0.425, 1e-6);
  EXPECT_EQ(text_at(ops, 2).text, "Legend");
  EXPECT_NEAR(text_at(ops, 2).size, 10.2, 1e-5);
  // The baseline lies below the 8.5 padding by 0.8 of the text size, 0.8 * 10.2 = 8.16.
  EXPECT_NEAR(text_at(ops, 2).y, 16.6667 + 8.5 + 8.16, 1e-3);
  EXPECT_NEAR(rect_at(ops, 3).y, 16.6667 + 25.5, 1e-3);
}

TEST(ExportVectorPass, LegendRowsClampsAndFallbacks) {
  auto rows = ops_of(legend(
      R"({"showTitle":false,"title":"X","backgroundColor":"yellow","alpha":0,"fontSize":2,
          "items":[{"name":"Walls","color":"#ff0000","quantity":"12 ft"},{"name":"Doors","color":"#00ff00","quantity":"3 Ct"}]})"));
  // background, border, then per row swatch, swatch border, name, quantity (+ separator but last)
  ASSERT_EQ(rows.size(), 2u + 5u + 4u);
  // An alpha of 0 is raised to 0.1, and further down 5 is lowered to 1. The colour name is not
  // taken as hex; the result equals the default.
  EXPECT_NEAR(rect_at(rows, 0).alpha, 0.1, 1e-6);
  EXPECT_EQ(rect_at(rows, 0).colour, (Rgb{1, 1, 0}));
  // The font size 2 is raised to 8 before the factor 0.85, so t is 6.8, r 12.75, s 8.5 and w
  // 147.05.
  const double t = 0.85 * 8, r = 0.85 * 15, s = 0.85 * 10, w = 8.5 + s + 6.8 + 68 + 12.75 + 34 + 8.5;
  EXPECT_NEAR(rect_at(rows, 2).y, 16.6667 + 8.5 + (r - s) / 2, 1e-3);  // rows start 8.5 below the top
  EXPECT_EQ(rect_at(rows, 2).colour, (Rgb{1, 0, 0}));
  EXPECT_EQ(text_at(rows, 4).text, "Walls");
  EXPECT_NEAR(text_at(rows, 4).x, 16.6667 + 8.5 + s + 6.8, 1e-3);
  EXPECT_NEAR(text_at(rows, 4).y, 16.6667 + 8.5 + t, 1e-3);
  // "12 ft" is 5 bytes, so fake_measure makes it 30 wide.
  EXPECT_NEAR(text_at(rows, 5).x, 16.6667 + w - 8.5 - 30, 1e-3);  // right-aligned "12 ft"
  EXPECT_NEAR(rect_at(rows, 6).y, 16.6667 + 8.5 + r, 1e-3);       // separator under row 0
  // The first row fills ops 2 to 6 with its separator, so the second starts at 7 and has its name
  // at 9.
  EXPECT_EQ(text_at(rows, 9).text, "Doors");

  // The size is capped at 36, and 0.85 * 36 = 30.6.
  EXPECT_NEAR(text_at(ops_of(legend(R"({"fontSize":100})")), 2).size, 30.6, 1e-4);
  EXPECT_NEAR(rect_at(ops_of(legend(R"({"alpha":5})")), 0).alpha, 1, 1e-6);
  // One malformed item: no rows at all.
  EXPECT_EQ(ops_of(legend(R"({"items":[{"name":"A","color":"#000000"}]})")).size(), 4u);
  EXPECT_TRUE(ops_of(R"([{"id":"g","type":"legend","paths":[[[0,0],[1,1]]],"properties":{}}])").empty());
}

TEST(ExportVectorPass, AreaLabelsAndNoteTexts) {
  const std::string area = R"([{"id":"a","type":"area","paths":[],"properties":{"exportLabels":[
      {"text":"no pos"}, {"text":"x only","pos":{"x":30}}, {"pos":{"x":3,"y":3}}, {"text":"odd","pos":5}]}}])";
  auto ops = ops_of(area);
  // Four labels give three texts. One without `pos` is skipped, a missing coordinate or a `pos`
  // that is no object counts as 0, and missing text still gives an empty op.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(text_at(ops, 0).text, "x only");
  EXPECT_NEAR(text_at(ops, 0).x, 10, 1e-6);
  EXPECT_EQ(text_at(ops, 0).y, 0);
  EXPECT_EQ(text_at(ops, 0).size, 10);
  EXPECT_EQ(text_at(ops, 1).text, "");
  EXPECT_EQ(text_at(ops, 2).x, 0);
  EXPECT_TRUE(ops_of(area, false).empty());

  auto notes = ops_of(R"([{"id":"n","type":"note","paths":[[[0,0],[300,0]]],"properties":{"text":"Here"}},
                          {"id":"m","type":"note","paths":[[[30,30]]],"properties":{"text":"One"}},
                          {"id":"k","type":"note","paths":[[[30,30]]],"properties":{"text":5}}])");
  // The third note's text is a number, so it draws nothing.
  ASSERT_EQ(notes.size(), 2u);
  // The text starts 5 points right of the path's last point: 300 / 3 + 5 = 105, and for the single
  // point 30 / 3 + 5 = 15.
  EXPECT_NEAR(text_at(notes, 0).x, 105, 1e-5);
  EXPECT_NEAR(text_at(notes, 0).y, 0, 1e-5);
  EXPECT_NEAR(text_at(notes, 1).x, 15, 1e-5);
  EXPECT_NEAR(text_at(notes, 1).y, 10, 1e-5);
}

}  // namespace
}  // namespace kv
