/*
 * Checks how text is read out of PDF pages, both by calling the functions on an opened document
 * and by sending JSON commands through test::Harness. A box starts in zoomed view coordinates,
 * region_in_points turns it into page points with a margin, and the region reader answers from the
 * text layer or from OCR. Further tests cover outlines, carrying a box between turned pages, and
 * the exact error texts. A poisoned document or document table keeps failing for the rest of its
 * test, so poisoning comes after the calls that must still work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "pdf/mupdf_bridge_text.h"
#include "pdf/page_text.h"
#include "pdf/text_commands.h"
#include "test_support.h"

namespace kv {
namespace {

// A failed open is recorded here and handed back as null, because a function that returns a value
// cannot use gtest's ASSERT macros. The caller has to stop with ASSERT_TRUE(doc) before it
// dereferences the pointer.
std::shared_ptr<MuPdfDoc> open_fixture(const std::string& name) {
  auto doc = MuPdfDoc::open(test::fixture(name));
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  return doc ? std::shared_ptr<MuPdfDoc>(std::move(*doc)) : nullptr;
}

// An error is folded into the string behind "error: ", so a test that expects the empty text still
// fails when the read went wrong, and the mismatch prints the reason.
std::string region_text(MuPdfDoc& doc, int32_t page, RegionRect r) {
  auto text = extract_text_in_region(doc, page, r);
  return text ? *text : "error: " + text.error().message();
}

// Page-space characters of text.pdf page 0, to place rectangles exactly on their centres.
std::vector<PageTextChar> chars_of(MuPdfDoc& doc, int32_t page) {
  auto r = doc.with_bridge([&](bridge_context* ctx, bridge_document* d) -> AppResult<std::vector<PageTextChar>> {
    PageTextChar* out = nullptr;
    int n = mupdf_get_page_text_chars(ctx, d, page, &out);
    // The bridge hands over a C array it allocated. The characters are copied before
    // mupdf_free_text_chars releases it, so the result stays usable after with_bridge returns.
    std::vector<PageTextChar> v(out, out + n);
    mupdf_free_text_chars(out);
    return v;
  });
  return r ? *r : std::vector<PageTextChar>();
}

// The box is divided by the zoom, then widened by 30 points to the left and by 10 above and below.
// In the second case x is 300/3 - 30 = 70, y is 90/3 - 10 = 20, the width 30/3 + 30 = 40 and the
// height 15/3 + 20 = 25. The right edge stays at 110. A position that is not a number comes out as
// 0, while its width and height are still worked out as usual.
TEST(RegionInPoints, AddsTheMarginsAndClampsAtZero) {
  const struct {
    float x, y, w, h, zoom;
    RegionRect expected;
  } cases[] = {
      {90, 30, 300, 60, 3, {0, 0, 130, 40}},
      {300, 90, 30, 15, 3, {70, 20, 40, 25}},
      {NAN, NAN, 30, 60, 3, {0, 0, 40, 40}},
  };
  for (const auto& c : cases) {
    RegionRect r = region_in_points(c.x, c.y, c.w, c.h, c.zoom);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

// A character counts as inside when its centre lies in the rectangle, edges included. The
// rectangles are built from measured centres, so each edge falls on a centre or a hair beside it.
TEST(RegionText, TextLayerInclusionRules) {
  auto doc = open_fixture("text.pdf");
  ASSERT_TRUE(doc);
  auto chars = chars_of(*doc, 0);
  // The indexes below reach 4, and chars_of gives an empty vector when the bridge call fails, so
  // the size is checked before anything is indexed.
  ASSERT_GE(chars.size(), 10u);
  const PageTextChar& f = chars[0];  // "F" of "Floor Plan and plan view"
  const float fcx = (f.x0 + f.x1) * 0.5f, fcy = (f.y0 + f.y1) * 0.5f;
  const PageTextChar& r = chars[4];  // "r", the last letter of "Floor"
  const float rcx = (r.x0 + r.x1) * 0.5f;
  // The second and third rectangles end exactly on the centre of "r" and still take it, which
  // makes the right edge inclusive. The fourth is the third moved 0.01 points to the right: it
  // passes the centre of "F" and loses that letter, but keeps the "r" at its other end.
  const struct {
    const char* what;
    RegionRect rect;
    std::string expected;
  } cases[] = {
      {"two lines, one blank between, none after", {60, 575, 150, 40}, "Project North Tower Block"},
      {"a crossing line gives only its inside characters", {60, 680, rcx - 60, 30}, "Floor"},
      {"a centre exactly on the left and top edges is inside", {fcx, fcy, rcx - fcx, 1}, "Floor"},
      {"a centre just outside the edge is not", {fcx + 0.01f, fcy, rcx - fcx, 1}, "loor"},
      {"a region with nothing in it", {300, 400, 50, 50}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(region_text(*doc, 0, c.rect), c.expected) << c.what;
}

TEST(RegionText, OnlyBlanksInsideGiveTheEmptyTextWithoutOcr) {
  auto doc = open_fixture("text.pdf");
  ASSERT_TRUE(doc);
  auto chars = chars_of(*doc, 0);
  const PageTextChar& blank = chars[5];  // between "Floor" and "Plan"
  ASSERT_STREQ(blank.utf8, " ");
  // A box 0.2 points wide around the centre of the blank holds that one character and neither
  // neighbour's centre. The blank is found but trimmed away, so the answer is empty.
  const float cx = (blank.x0 + blank.x1) * 0.5f, cy = (blank.y0 + blank.y1) * 0.5f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(region_text(*doc, 0, {cx - 0.1f, cy - 0.1f, 0.2f, 0.2f}), "");
  // The whole captured output is compared, not searched, so one extra line printed on this path,
  // for instance by an OCR run, would fail the test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[MuPDF] Vector extraction empty. (C-side OCR fallback should have already occurred)\n");
}

// The box becomes x 340, y 660 and width 230 in points. OCR may return other words from the same
// block, so the sheet number is looked for inside the text instead of being compared with all of
// it.
TEST(RegionText, ScannedTitleBlockComesFromOcr) {
  auto doc = open_fixture("scanned.pdf");
  ASSERT_TRUE(doc);
  EXPECT_NE(region_text(*doc, 0, region_in_points(1110, 2010, 600, 220, 3)).find("A-101"), std::string::npos);
}

// LibreCAD letters its title blocks with hairlines and no text layer: the region is read by OCR,
// on a sheet turned any way in the set, and with the title block's frame inside the box.
TEST(RegionText, CadTitleBlocksAreReadOnTurnedSheetsAndWithTheirFrame) {
  auto turned = open_fixture("cad_lights_turned.pdf");
  ASSERT_TRUE(turned);
  for (int turns = 0; turns < 4; ++turns) {
    // The page index doubles as the number of quarter turns: page 0 stands upright and page 3 is
    // turned 270 degrees. The title block's box is turned by the same amount, so it covers the
    // same drawing on each of the four pages.
    const test::WorldBox b = test::turned_lights_box(test::kLightsTitleBlock, turns);
    const std::string text = region_text(*turned, turns, region_in_points(b.x, b.y, b.width, b.height, 3));
    EXPECT_NE(text.find("LIGHTING PLAN - LEVEL 1"), std::string::npos) << turns * 90 << " degrees: " << text;
  }
  // The whole frame of the floor plan's title block, right edge included.
  auto doors = open_fixture("cad_doors.pdf");
  ASSERT_TRUE(doors);
  const std::string text = region_text(*doors, 0, region_in_points(5953, 4590, 1735, 510, 3));
  EXPECT_NE(text.find("FLOOR PLAN - LEVEL 2"), std::string::npos) << text;
  // Lines of a region are joined with one blank, so an empty line kept from OCR would show up as
  // two blanks in a row.
  EXPECT_EQ(text.find("  "), std::string::npos) << "no empty lines: " << text;
}

// A sheet number set large under a small "SHEET", boxed by the title block's rules, as a batch
// rename box around that cell takes it: both lines, on scans of 200 and 300 dpi.
TEST(RegionText, ScannedSheetNumberUnderItsLabelIsRead) {
  auto doc = open_fixture("scanned_sheet_number.pdf");
  ASSERT_TRUE(doc);
  const struct {
    float x, y, width, height;
    const char* wanted;
  } boxes[] = {{1446, 2019, 306, 240, "A-109"}, {1446, 2019, 306, 240, "SHEET"}, {915, 1926, 600, 60, "FIRST FLOOR PLAN"}};
  for (int32_t page : {0, 1})
    for (const auto& b : boxes) {
      const std::string text = region_text(*doc, page, region_in_points(b.x, b.y, b.width, b.height, 3));
      EXPECT_NE(text.find(b.wanted), std::string::npos) << "page " << page << ", " << b.wanted << ": " << text;
    }
}

// These rectangles go straight to the reader without region_in_points, which would have replaced
// the NaN position by 0. An oversized, infinite, undefined or zero-sized region is a success with
// empty text, not an error, although the same page gives text to OCR for a sensible box.
TEST(RegionText, HugeOrNonFiniteRegionsGiveNoOcrText) {
  auto doc = open_fixture("scanned.pdf");
  ASSERT_TRUE(doc);
  const RegionRect cases[] = {{0, 0, 1e7f, 1e7f}, {0, 0, INFINITY, 10}, {NAN, 0, 10, 10}, {0, 0, 0, 0}};
  for (const auto& r : cases) EXPECT_EQ(region_text(*doc, 0, r), "");
}

TEST(PageText, TextOfAPageAndPastTheLastPage) {
  auto doc = open_fixture("text.pdf");
  ASSERT_TRUE(doc);
  auto text = extract_text(*doc, 0);
  ASSERT_TRUE(text);
  // rfind with start position 0 can only match at the very beginning, so this asks whether the
  // text starts with the title line. A whole page keeps its line breaks, where a region joins its
  // lines with blanks.
  EXPECT_EQ(text->rfind("Floor Plan and plan view\n", 0), 0u);
  EXPECT_NE(text->find("Project North\nTower Block"), std::string::npos);
  // A page index outside the document is not an error here: the result is a success holding the
  // empty text, for negative and very large values too. The region command differs and reports
  // that it cannot get the page's bounds.
  for (int32_t page : {2, -1, 1 << 30}) {
    auto none = extract_text(*doc, page);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, "");
  }
  // Poisoning goes last because the document answers with the lock error from here on.
  doc->mark_poisoned();
  EXPECT_EQ(extract_text(*doc, 0).error().message(), "Failed to acquire state lock");
}

// The tree comes back as one flat list in which a parent stands before its children. An entry that
// leads to a web address has no page, and the test writes that as -1 through value_or. An entry
// with no title of its own is listed as "Untitled".
TEST(Outline, PreOrderWithUntitledAndUriEntries) {
  auto doc = open_fixture("outline.pdf");
  ASSERT_TRUE(doc);
  auto outline = get_outline(*doc);
  ASSERT_TRUE(outline);
  const struct {
    const char* title;
    int page;  // -1: none
  } expected[] = {{"Cover", 0},  {"Scope", 0},  {"Notes", 1},  {"Plans", 1},   {"Level 1", 1},  {"Zone A", 2},
                  {"Zone B", 2}, {"Level 2", 2}, {"Untitled", 3}, {"Website", -1}, {"Details", 3}, {"Sections", 3}};
  // The sizes must agree before the loop, since it indexes both lists with the same counter.
  ASSERT_EQ(outline->size(), std::size(expected));
  for (size_t i = 0; i < outline->size(); ++i) {
    EXPECT_EQ((*outline)[i].title, expected[i].title) << i;
    EXPECT_EQ((*outline)[i].page.value_or(-1), expected[i].page) << i;
  }
}

// With 20000 levels, a walk that called itself once per level could run out of stack. In pre-order
// the deepest entry is the last one, so checking the back of the list shows that the walk reached
// the bottom. A document with no outline gives an empty list and not an error.
TEST(Outline, DeepNestingAndNoOutline) {
  auto deep = open_fixture("deep_outline.pdf");
  ASSERT_TRUE(deep);
  auto outline = get_outline(*deep);
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->size(), 20000u);
  EXPECT_EQ(outline->back().title, "Level 20000");
  auto plain = open_fixture("letter.pdf");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(get_outline(*plain)->empty());
}

// Answers are compared as raw JSON text, so an error string carries its quotes. The wording
// differs by command: some add the id after "Document not found" and others do not, and callers
// see exactly these texts. A bad page is an empty success for extract_page_text but an error for
// the region and search commands, and an empty query finds nothing without failing.
TEST(TextCommands, ErrorsAndResults) {
  test::Harness h;
  ASSERT_EQ(h.call("open_file", dump_json(Json{{"id", "t"}, {"path", test::fixture("text.pdf")}})).json, "2");
  ASSERT_EQ(h.call("open_file", dump_json(Json{{"id", "o"}, {"path", test::fixture("outline.pdf")}})).json, "4");
  const struct {
    const char* name;
    const char* args;
    bool ok;
    std::string json;
  } cases[] = {
      {"extract_page_text", R"({"id":"zz","pageIdx":0})", false, R"("Document not found: zz")"},
      {"extract_page_text", R"({"id":"t","pageIdx":7})", true, R"("")"},
      {"extract_region_text", R"({"id":"zz","pageIdx":0,"x":0,"y":0,"width":1,"height":1,"zoom":3})", false,
       R"("Document not found")"},
      {"extract_region_text", R"({"id":"t","pageIdx":7,"x":0,"y":0,"width":1,"height":1,"zoom":3})", false,
       R"("PDF operation failed: Failed to get bounds for page 7")"},
      {"extract_region_text", R"({"id":"t","pageIdx":0,"x":180,"y":1725,"width":450,"height":120,"zoom":3})",
       true, R"("Project North Tower Block")"},
      {"extract_region_text", R"({"id":"t","pageIdx":0,"x":0,"y":0,"width":1,"height":1,"zoom":3,"drawnPageIdx":9})",
       false, R"("PDF operation failed: Failed to get bounds for page 9")"},
      {"get_pdf_outline", R"({"id":"zz"})", false, R"("Document not found")"},
      {"search_page", R"({"id":"zz","pageIdx":0,"query":"a"})", false, R"("Document not found: zz")"},
      {"search_page", R"({"id":"t","pageIdx":9,"query":"a"})", false,
       R"("PDF operation failed: Failed to get bounds for page 9")"},
      {"search_page", R"({"id":"t","pageIdx":0,"query":""})", true, "[]"},
      {"search_document", R"({"id":"t","query":"nothing like this"})", true, "[]"},
      {"has_ocr_support", "{}", true, "true"},
  };
  for (const auto& c : cases) {
    auto a = h.call(c.name, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.name << " " << c.args;
    EXPECT_EQ(a.json, c.json) << c.name << " " << c.args;
  }
  Json outline = h.value("get_pdf_outline", R"({"id":"o"})");
  ASSERT_EQ(outline.size(), 12u);
  // An entry without a page keeps its page_idx key with the value null; the key is not dropped.
  EXPECT_EQ(dump_json(outline[9]), R"({"title":"Website","page_idx":null})");
}

// A box drawn on one sheet reads every sheet's own title block, however each is turned: the set's
// sheets share one layout and differ only in their /Rotate (sheet_set_turned.pdf, 90 90 0 180 270 90;
// the CAD print in its four turns, read by OCR).
TEST(TextCommands, ABoxDrawnOnOneSheetReadsEachTurnedSheetsOwnTitleBlock) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "s"}, {"path", test::fixture("sheet_set_turned.pdf")}})).ok);
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "l"}, {"path", test::fixture("cad_lights_turned.pdf")}})).ok);
  const test::WorldBox block{1260, 2100, 510, 180};
  // Quarter turns per page, matching the angles listed above. The pages drawn on below, 0, 2, 3
  // and 4, have 1, 0, 2 and 3 turns, so each turn serves once as the starting one.
  const int set_turns[] = {1, 1, 0, 2, 3, 1};
  auto read = [&](const char* id, int page, const test::WorldBox& b, std::optional<int> drawn) {
    Json args{{"id", id}, {"pageIdx", page}, {"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}, {"zoom", 3}};
    // Without a drawn page the key is left out altogether, which is how the command is told to use
    // the box as it stands.
    if (drawn) args["drawnPageIdx"] = *drawn;
    auto a = h.call("extract_region_text", dump_json(args));
    return a.ok ? h.value("extract_region_text", dump_json(args)).get<std::string>() : "error: " + a.json;
  };
  for (int drawn : {0, 2, 3, 4}) {
    // The block is given for an upright 612 by 792 sheet, and turned_box places it where it
    // appears on the sheet being drawn on. The command then has to carry it from there to each
    // page it reads.
    const test::WorldBox box = test::turned_box(block, 612, 792, set_turns[drawn]);
    for (int page = 0; page < 6; ++page) {
      const std::string want = "A-20" + std::to_string(page + 1);
      EXPECT_EQ(read("s", page, box, drawn), want) << "drawn on page " << drawn << ", read on page " << page;
    }
  }
  // Without the page it was drawn on, the box is read where it stands (as before).
  EXPECT_EQ(read("s", 2, block, std::nullopt), "A-203");
  // Page 3 is upside down, so the untouched box covers the opposite corner and must miss the
  // number. This shows that the drawn page is what made the loop above work.
  EXPECT_NE(read("s", 3, block, std::nullopt), "A-204");
  for (int drawn : {1, 2}) {
    const test::WorldBox box = test::turned_lights_box(test::kLightsTitleBlock, drawn);
    for (int page = 0; page < 4; ++page)
      EXPECT_NE(read("l", page, box, drawn).find("LIGHTING PLAN"), std::string::npos)
          << "drawn on page " << drawn << ", read on page " << page;
  }
}

// The box moved between pages of the same and of other turns: a page turned a quarter from the
// one it was drawn on but showing the same shape keeps it as drawn (its drawing lies on its side).
TEST(RegionOnPage, TurnsWithThePageUnlessThePagesShowAlike) {
  const PageBounds portrait{0, 0, 612, 792}, landscape{0, 0, 792, 612};
  const RegionRect r{10, 20, 100, 50};
  const struct {
    PageBounds drawn;
    int drawn_turn;
    PageBounds page;
    int turn;
    RegionRect want;
  } cases[] = {
      {portrait, 0, portrait, 0, r},
      {landscape, 1, landscape, 1, r},
      {portrait, 0, landscape, 1, {792 - 20 - 50, 10, 50, 100}},
      {portrait, 0, portrait, 2, {612 - 10 - 100, 792 - 20 - 50, 100, 50}},
      {portrait, 0, landscape, 3, {20, 612 - 10 - 100, 50, 100}},
      {landscape, 1, portrait, 0, {20, 792 - 10 - 100, 50, 100}},
      {landscape, 3, landscape, 1, {792 - 10 - 100, 612 - 20 - 50, 100, 50}},
      {landscape, 0, landscape, 1, r},
      {portrait, 1, portrait, 0, r},
  };
  for (const auto& c : cases) {
    const RegionRect got = region_on_page(r, c.drawn, c.drawn_turn, c.page, c.turn);
    EXPECT_EQ(std::vector<float>({got.x, got.y, got.width, got.height}),
              std::vector<float>({c.want.x, c.want.y, c.want.width, c.want.height}))
        << c.drawn_turn << " to " << c.turn;
  }
}

// Two separate locks are poisoned in turn, the document's own and then the table of documents. The
// order matters: once the table is poisoned, get_pdf_outline answers with the table's error, and
// the document's own message can no longer be seen through it. extract_page_text words the table's
// failure differently from the other two commands.
TEST(TextCommands, PoisonedLocksAnswerTheirOwnTexts) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "t"}, {"path", test::fixture("text.pdf")}})).ok);
  h.state.documents.read()->at("t")->mark_poisoned();
  EXPECT_EQ(h.call("get_pdf_outline", R"({"id":"t"})").json, R"("Failed to acquire state lock")");
  EXPECT_EQ(h.call("search_page", R"({"id":"t","pageIdx":0,"query":"a"})").json, R"("Failed to acquire state lock")");
  h.state.documents.mark_poisoned();
  const std::pair<const char*, const char*> cases[] = {
      {"get_pdf_outline", R"({"id":"t"})"},
      {"extract_region_text", R"({"id":"t","pageIdx":0,"x":0,"y":0,"width":1,"height":1,"zoom":3})"},
  };
  for (const auto& [name, args] : cases)
    EXPECT_EQ(h.call(name, args).json, R"("poisoned lock: another task failed inside")") << name;
  EXPECT_EQ(h.call("extract_page_text", R"({"id":"t","pageIdx":0})").json, R"("Failed to acquire state lock")");
}

// The printed numbers already include the margins: 90/3 is 30, and taking off the 30 points on the
// left gives the 0.00 in the pdf_x line. The size is 300/3 + 30 = 130 by 60/3 + 20 = 40. An id of
// one character must be printed without reading past its end.
TEST(TextCommands, RegionDebugBlockPrintsAShortIdWhole) {
  test::Harness h;
  ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", "t"}, {"path", test::fixture("text.pdf")}})).ok);
  testing::internal::CaptureStdout();
  h.call("extract_region_text", R"({"id":"t","pageIdx":0,"x":90,"y":30,"width":300,"height":60,"zoom":3})");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("║ Document ID: t...\n"), std::string::npos);
  EXPECT_NE(out.find("║   90.0/3 = 0.00 (pdf_x)\n"), std::string::npos);
  EXPECT_NE(out.find("║ TARGET REGION (PDF pts): x=0.0 y=0.0 w=130.0 h=40.0\n"), std::string::npos);
  EXPECT_NE(out.find("║ Page size: 612x792 pts\n"), std::string::npos);
}

}  // namespace
}  // namespace kv
