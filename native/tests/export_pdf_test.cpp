/*
 * Runs the export_pdf command through the test harness and judges it by its reply and by the file
 * on disk. payload() builds the arguments around area(), with markups for source pages 0 and 1 and
 * a default group. After a successful export the output is reopened with MuPdfDoc and its page
 * count checked; two tests also render the pages and probe pixels at known points. For refused
 * requests the bytes already at the output path are compared before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pdf/mupdf_doc.h"
#include "pdf_pixels.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Markups in world units (3 per point): a count over the reference box at (100, 100)-(200, 200)
// points, and a 200-point square area at 250 points with a 100-point cut-out (hole wound as
// given), its label, a note and a legend.
Json area(const char* id, bool hole_reversed) {
  // Both lists trace the same square, 300 to 400 points each way. The unreversed one turns the
  // same way as the outer path, so a plain nonzero-winding fill would paint over the cut-out; the
  // reversed one would come out empty under that rule.
  Json hole = hole_reversed ? Json::parse("[[900,900],[900,1200],[1200,1200],[1200,900]]")
                            : Json::parse("[[900,900],[1200,900],[1200,1200],[900,1200]]");
  // Entry 1 of holeIndices points at the second path, so the order of the paths array matters.
  return {{"id", id},
          {"type", "area"},
          {"paths", Json::array({Json::parse("[[750,750],[1350,750],[1350,1350],[750,1350]]"), hole})},
          {"properties", {{"color", "#0000ff"}, {"holeIndices", {1}}}}};
}

// The number in a "doc:N" key is the zero-based source page, so page 1 gets the hole wound like
// its outline and page 0 the reversed one. The default group is expected on every exported page.
Json payload(const std::string& source, const std::string& output, Json pages) {
  // Points are given both as x/y objects and as number pairs, so both forms go through the
  // argument parser. At 3 units per point the count lands at (150, 150), the hidden one at (500,
  // 550) and the legend spans (460, 50) to (580, 150).
  Json defaults = Json::parse(R"([
    {"id":"c","type":"count","paths":[[{"x":450,"y":450}]],"properties":{"color":"#00ff00"}},
    {"id":"h","type":"count","paths":[[[1500,1650]]],"properties":{"color":"#ff0000","hidden":true}},
    {"id":"g","type":"legend","paths":[[[1380,150],[1740,150],[1740,450],[1380,450]]],
     "properties":{"items":[{"name":"Walls","color":"#ef4444","quantity":"12 ft"}]}}])");
  return {{"sourcePath", source},
          {"outputPath", output},
          {"pageIndices", std::move(pages)},
          {"markups", {{"doc:1", {area("a1", false)}}, {"doc:0", {area("a2", true)}}, {"default", defaults}}},
          {"legend", nullptr},
          {"includeAreaLabels", true}};
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportPdf, WritesPagesInOrderWithStampsOverEveryPage) {
  test::TempDir dir;
  test::Harness h;
  const auto out = (dir.path() / "out.pdf").string();
  // Source page 1 is asked for twice and then page 0, so output pages 0 and 1 share a source and
  // output page 2 comes from source page 0. A successful call replies with JSON null.
  ASSERT_EQ(h.call("export_pdf", dump_json(payload(test::fixture("export_mixed.pdf"), out, {1, 1, 0}))).json, "null");
  auto doc = MuPdfDoc::open(out);
  ASSERT_TRUE(doc);
  ASSERT_EQ((*doc)->page_count(), 3);
  EXPECT_EQ((*doc)->get_page_bounds(2).value(), (PageBounds{0, 0, 792, 612}));  // the rotated source page
  for (int32_t page = 0; page < 3; page++) {
    SCOPED_TRACE(page);
    auto px = test::render_page(**doc, page);
    ASSERT_TRUE(px);
    EXPECT_TRUE(test::near(px->at(150, 150), {0, 255, 0}, 3));      // the count over the reference box
    EXPECT_TRUE(test::near(px->at(120, 120), {0, 0, 0}, 3));        // the reference box itself
    EXPECT_TRUE(test::near(px->at(350, 350), {255, 255, 255}, 3));  // the cut-out, either winding
    // Blue at 0.4 over white leaves 255 * 0.6 = 153 in red and green. The point lies between the
    // outline's left edge at 250 and the cut-out's at 300.
    EXPECT_TRUE(test::near(px->at(275, 350), {153, 153, 255}, 3));  // the area at 102/255
    EXPECT_TRUE(test::near(px->at(500, 550), {255, 255, 255}, 3));  // the hidden count is left out
    EXPECT_TRUE(test::near(px->at(462, 140), {255, 255, 25}, 3)) << px->at(462, 140);  // legend background, 0.9 yellow
  }
}

// Stamps are drawn ahead of the page that takes them and their data kept out of memory until the
// save: each page still gets its own, in order, also when a source page repeats and when pages
// without markups come between.
TEST(ExportPdf, EveryPageGetsItsOwnStampWhenManyAreDrawnAhead) {
  test::TempDir dir;
  test::Harness h;
  const auto out = (dir.path() / "many.pdf").string();
  constexpr int kPages = 24;
  Json pages = Json::array(), markups = Json::object();
  // Markups are keyed by source page, so the first twelve rounds fill them all. Output page 13
  // repeats source page 1 and must show the count of "doc:1", at x = (150 + 90) / 3 = 80 points.
  for (int d = 0; d < kPages; d++) {
    pages.push_back(d % 12);  // pages 0..11 twice
    if (d < 12 && d % 3 != 2)  // every third source page has no markups
      markups["doc:" + std::to_string(d)] = Json::array(
          {{{"id", "c" + std::to_string(d)},
            {"type", "count"},
            {"paths", Json::array({Json::array({{{"x", 150 + 90 * d}, {"y", 600}}})})},
            {"properties", {{"color", "#ff0000"}, {"symbolSize", 30}}}}});
  }
  Json args = {{"sourcePath", test::fixture("export_plan100.pdf")}, {"outputPath", out}, {"pageIndices", pages},
               {"markups", markups},      {"legend", nullptr},                          {"includeAreaLabels", false}};
  ASSERT_EQ(h.call("export_pdf", dump_json(args)).json, "null");
  // Every stream decodes in a second reader too (qpdf exits 0 with no errors or warnings).
  EXPECT_EQ(std::system(("qpdf --check '" + out + "' >/dev/null 2>&1").c_str()), 0);
  auto doc = MuPdfDoc::open(out);
  ASSERT_TRUE(doc);
  ASSERT_EQ((*doc)->page_count(), kPages);
  for (int d = 0; d < kPages; d++) {
    SCOPED_TRACE(d);
    auto px = test::render_page(**doc, d);
    ASSERT_TRUE(px);
    // Every possible count position is probed on every page, so a stamp that is missing fails the
    // test and so does one that landed on another page.
    for (int s = 0; s < 12; s++) {
      // The count of source page s sits at (50 + 30 s, 200) points.
      const bool own = s == d % 12 && s % 3 != 2;
      EXPECT_EQ(test::near(px->at(50 + 30 * s, 200), {255, 0, 0}, 40), own) << "count of page " << s;
    }
  }
}

TEST(ExportPdf, FailuresLeaveAnEarlierOutputUntouched) {
  test::TempDir dir;
  test::Harness h;
  const auto out = dir.path() / "keep.pdf";
  fs::copy_file(test::fixture("letter.pdf"), out);
  const std::string before = read_file(out);
  const std::string letter = test::fixture("export_letter.pdf");
  // Index 99 follows a valid page, so the request fails only because of its second entry. -1 fits
  // an i32 and is refused when the page is copied, while 3000000000 is above 2147483647 and is
  // refused while the arguments are parsed.
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {payload(letter, out.string(), {0, 99}), "PDF operation failed: Failed to copy page (ec: 8)"},
      {payload(letter, out.string(), {-1}), "PDF operation failed: Failed to copy page (ec: 8)"},
      {payload(test::fixture("garbage.pdf"), out.string(), {0}),
       "PDF operation failed: Failed to open sibling doc (ec: 2)"},
      {payload("", out.string(), {0}), "Paths cannot be empty"},
      {payload(letter, "", {0}), "Paths cannot be empty"},
      {payload(letter, out.string(), {0.5}),
       "invalid args `pageIndices` for command `export_pdf`: invalid type: floating point `0.5`, expected i32"},
      {payload(letter, out.string(), {3000000000LL}),
       "invalid args `pageIndices` for command `export_pdf`: invalid value: integer `3000000000`, expected i32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(h.value("export_pdf", dump_json(c.args)), Json(c.error));
    // All cases share one output file, so it is checked after each one to tie any damage to the
    // case that caused it.
    EXPECT_EQ(read_file(out), before);
  }
  Json bad_legend = payload(letter, out.string(), {0});
  bad_legend["legend"] = {{"position", {1, 2}}, {"size", {3, 4}}};
  EXPECT_EQ(h.value("export_pdf", dump_json(bad_legend)),
            Json("invalid args `legend` for command `export_pdf`: missing field `items`"));
  Json bad_markup = payload(letter, out.string(), {0});
  bad_markup["markups"]["default"][0] = 5;
  EXPECT_EQ(
      h.value("export_pdf", dump_json(bad_markup)),
      Json("invalid args `markups` for command `export_pdf`: invalid type: integer `5`, expected struct MarkupData"));
  EXPECT_EQ(read_file(out), before);
  // The only entry left may be keep.pdf itself: a failed export must not leave a temporary file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ExportPdf, ExportingOverItsOwnSource) {
  test::TempDir dir;
  test::Harness h;
  const auto plan = dir.path() / "plan.pdf";
  fs::copy_file(test::fixture("export_letter.pdf"), plan);
  const std::string before = read_file(plan);
  // Source and output are the same path here, so a failed export that had already written to the
  // output would have destroyed its own source.
  EXPECT_EQ(h.value("export_pdf", dump_json(payload(plan.string(), plan.string(), {1, 99}))),
            Json("PDF operation failed: Failed to copy page (ec: 8)"));
  EXPECT_EQ(read_file(plan), before);
  ASSERT_EQ(h.call("export_pdf", dump_json(payload(plan.string(), plan.string(), {1, 0, 1}))).json, "null");
  auto doc = MuPdfDoc::open(plan.string());
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)->page_count(), 3);
}

TEST(ExportPdf, OverwritesAnEarlierFileAndAcceptsAWellFormedLegend) {
  test::TempDir dir;
  test::Harness h;
  const auto out = dir.path() / "out.pdf";
  fs::copy_file(test::fixture("letter.pdf"), out);
  Json args = payload(test::fixture("export_letter.pdf"), out.string(), {1});
  // An empty items list is accepted; it is the absence of the field that is an error.
  args["legend"] = Json::parse(R"({"position":[0,0],"items":[],"size":{"width":1,"height":2}})");
  ASSERT_EQ(h.call("export_pdf", dump_json(args)).json, "null");
  auto doc = MuPdfDoc::open(out.string());
  ASSERT_TRUE(doc);
  // letter.pdf has five pages, so a count of one shows that the old file was replaced, not kept or
  // appended to.
  EXPECT_EQ((*doc)->page_count(), 1);
}

}  // namespace
}  // namespace kv
