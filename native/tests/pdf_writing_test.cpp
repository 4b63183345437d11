/*
 * Builds new PDFs from pages of existing ones, draws on them, saves them and checks the result.
 * The usual path is new_pair, copy_page_from, begin_overlay, drawing calls, finish and then save;
 * the file is opened again and its page sizes or rendered pixels are compared. A source is opened
 * through the output document with open_sibling, so the two share one MuPDF context. An overlay
 * needs its page to be copied in first, and its drawing reaches the page only through finish.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pdf/mupdf_doc.h"
#include "pdf_pixels.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Both pointers are set or both are null, so a test checks out && src once before using either.
struct Pair {
  std::unique_ptr<MuPdfDoc> out;
  std::unique_ptr<MuPdfDoc> src;
};

// The source is opened through the new document and not with MuPdfDoc::open, as pages are copied
// between documents that share a context. When either step fails, the failure is recorded and an
// empty pair comes back.
Pair new_pair(const std::string& fixture) {
  auto out = MuPdfDoc::create_new();
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  if (!out) return {};
  auto src = (*out)->open_sibling(test::fixture(fixture));
  EXPECT_TRUE(src) << (src ? "" : src.error().message());
  if (!src) return {};
  return {std::move(*out), std::move(*src)};
}

// Binary mode keeps the bytes as they are on disk, and the empty braces stand for the
// end-of-stream iterator. A file that cannot be opened reads as the empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Turns a result into one string, so a single comparison covers success and the exact error text,
// and a failed check prints the message.
template <class T>
std::string outcome(const AppResult<T>& r) {
  return r ? "ok" : r.error().message();
}

TEST(PdfWriting, CopiesPagesInCallOrderAndSaves) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_mixed.pdf");
  ASSERT_TRUE(out && src);
  EXPECT_EQ(src->page_count(), 3);
  // Pages are appended in the order asked for, and repeats are allowed. Source page 2 becomes page
  // 0, the upright one, and source page 0 becomes pages 1 and 2, which is why the sizes below read
  // 612 by 792 once and then 792 by 612 twice.
  for (int32_t page : {2, 0, 0}) ASSERT_EQ(outcome(out->copy_page_from(*src, page)), "ok");
  EXPECT_EQ(out->page_count(), 3);
  const auto path = (dir.path() / "copy.pdf").string();
  ASSERT_EQ(outcome(out->save(path)), "ok");
  src.reset();  // the sibling and the owner share the context: any drop order is safe
  out.reset();

  auto again = MuPdfDoc::open(path);
  ASSERT_TRUE(again);
  ASSERT_EQ((*again)->page_count(), 3);
  EXPECT_EQ((*again)->get_page_bounds(0).value(), (PageBounds{0, 0, 612, 792}));
  EXPECT_EQ((*again)->get_page_bounds(1).value(), (PageBounds{0, 0, 792, 612}));
  EXPECT_EQ((*again)->get_page_bounds(2).value(), (PageBounds{0, 0, 792, 612}));
  // Masking with all and comparing for equality pins the mode to exactly 0644: a missing read bit
  // fails, and so does an extra write or execute bit.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(PdfWriting, SiblingOfAnOpenedDocumentOutlivesIt) {
  auto owner = MuPdfDoc::open(test::fixture("export_letter.pdf"));
  ASSERT_TRUE(owner);
  auto sibling = (*owner)->open_sibling(test::fixture("export_mixed.pdf"));
  ASSERT_TRUE(sibling);
  // This reaches through the result to the unique_ptr and destroys the owning document. The
  // sibling must keep the shared context alive by itself, and rendering a page afterwards puts
  // that context to use.
  owner->reset();
  EXPECT_EQ((*sibling)->page_count(), 3);
  EXPECT_EQ((*sibling)->get_page_bounds(0).value(), (PageBounds{0, 0, 792, 612}));
  EXPECT_EQ(outcome((*sibling)->render_page_rgba(1, 0.5f)), "ok");
}

// Copying page by page could bring the shared font along again with each page. Three copies from
// two source pages must leave one font dictionary, counted by looking for its name in the raw
// bytes of the saved file.
TEST(PdfWriting, WhatSourcePagesShareIsCopiedOnce) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_letter.pdf");
  ASSERT_TRUE(out && src);
  for (int32_t page : {0, 1, 0}) ASSERT_EQ(outcome(out->copy_page_from(*src, page)), "ok");
  const auto path = dir.path() / "shared.pdf";
  ASSERT_EQ(outcome(out->save(path.string())), "ok");
  const std::string bytes = read_file(path);
  size_t fonts = 0;
  for (size_t at = bytes.find("/Helvetica"); at != std::string::npos; at = bytes.find("/Helvetica", at + 1)) fonts++;
  EXPECT_EQ(fonts, 1u);  // the one font dictionary both source pages use
}

// The source has pages 0 and 1, so 2 and -1 are both out of range. As neither copy added a page,
// the output is still empty and an overlay on page 0 has nothing to attach to.
TEST(PdfWriting, FailuresAreErrorValues) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_letter.pdf");
  ASSERT_TRUE(out && src);
  EXPECT_EQ(outcome(out->copy_page_from(*src, 2)), "PDF operation failed: Failed to copy page (ec: 8)");
  EXPECT_EQ(outcome(out->copy_page_from(*src, -1)), "PDF operation failed: Failed to copy page (ec: 8)");
  EXPECT_EQ(outcome(out->begin_overlay(0)), "PDF operation failed: Failed to begin overlay (ec: 8)");
  EXPECT_EQ(outcome(out->open_sibling(test::fixture("garbage.pdf"))),
            "PDF operation failed: Failed to open sibling doc (ec: 2)");
  // The explicit length keeps the nul inside the string, where a plain literal would end at "a".
  // Such a path is refused with the index of the nul, 1 here, instead of being cut short and used.
  EXPECT_EQ(outcome(out->open_sibling(std::string("a\0b", 3))),
            "Invalid path: nul byte found in provided data at position: 1");
  // Each failure is named as the system names it; the lock message is only for a file in use.
  EXPECT_EQ(outcome(out->save((dir.path() / "missing" / "out.pdf").string())),
            "PDF operation failed: Failed to save PDF: No such file or directory");
  EXPECT_EQ(outcome(out->save(std::string("x\0.pdf", 6))),
            "Invalid path: nul byte found in provided data at position: 1");
  // A failed final rename (the output path is a folder) leaves the folder and no temporary file.
  fs::create_directory(dir.path() / "taken.pdf");
  EXPECT_EQ(outcome(out->save((dir.path() / "taken.pdf").string())), "PDF operation failed: Failed to save PDF: Is a directory");
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken.pdf"));
  // The folder "taken.pdf" is the only entry left, so none of the failed saves created the missing
  // folder or left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PdfWriting, OverlayDrawsOverThePageAndKeepsItsResources) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_mixed.pdf");
  ASSERT_TRUE(out && src);
  ASSERT_EQ(outcome(out->copy_page_from(*src, 2)), "ok");
  auto ov = out->begin_overlay(0);
  ASSERT_TRUE(ov) << ov.error().message();
  // Text and a translucent fill make the drawing use the names "/F0" and "/Alp0" of its own.
  EXPECT_EQ(ov->draw_rect(true, 500, 500, 50, 50, 0, Rgb{1, 0, 0}, 1), 0);
  EXPECT_EQ(ov->draw_rect(true, 500, 600, 50, 50, 0, Rgb{1, 0, 0}, 0.6f), 0);
  EXPECT_EQ(ov->draw_rect(false, 450, 450, 20, 20, 0.425f, Rgb{0, 0, 0}, 1), 0);
  ov->draw_text("Hello", 72, 400, 20, Rgb{0, 0, 0});
  EXPECT_GT(ov->measure_text("Hello", 20), 30.f);
  // Empty text, and text with a nul in it, measures as 0 and not as an error.
  EXPECT_EQ(ov->measure_text("", 20), 0.f);
  EXPECT_EQ(ov->measure_text(std::string("He\0llo", 6), 20), 0.f);
  // Empty image data is accepted and draws nothing, while four bytes that are no image are refused
  // with 6. The refusal does not spoil the overlay: finish still returns 0 and the other drawings
  // are checked below.
  EXPECT_EQ(ov->draw_image({}, 0, 0, 10, 10, 1), 0);
  EXPECT_EQ(ov->draw_image({1, 2, 3, 4}, 0, 0, 10, 10, 1), 6);
  EXPECT_EQ(ov->finish(), 0);
  const auto path = (dir.path() / "overlay.pdf").string();
  ASSERT_EQ(outcome(out->save(path)), "ok");

  auto again = MuPdfDoc::open(path);
  ASSERT_TRUE(again);
  auto px = test::render_page(**again, 0);
  ASSERT_TRUE(px);
  // At zoom 1 a pixel is a point counted from the top left, so 525, 525 is the middle of the
  // square drawn at 500, 500. Red at 0.6 over white leaves 255 x 0.4 = 102 in green and blue.
  const struct {
    int x, y;
    test::Rgb8 expected;
  } cases[] = {
      {350, 350, {0, 0, 255}},      // the page's own square under its own "/Alp0" stays opaque blue
      {150, 150, {0, 0, 0}},        // the page's reference box
      {525, 525, {255, 0, 0}},      // opaque overlay fill
      {525, 625, {255, 102, 102}},  // 0.6 over white
      {20, 780, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_TRUE(test::near(px->at(c.x, c.y), c.expected, 3));
  }
}

// The zlib stream of a side x side image of one value per channel, rows "Up"-filtered.
std::vector<uint8_t> solid_rows(int side, std::vector<uint8_t> pixel) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < side; y++) {
    // Each row starts with a filter byte, 2 for "Up", and then holds differences from the row
    // above. The first row has nothing above it and carries the real values; later rows are all
    // zeros and so repeat it. For side 8 and three channels that is 8 x (1 + 24) = 200 bytes
    // before compression.
    rows.push_back(2);
    for (int x = 0; x < side; x++)
      for (uint8_t v : pixel) rows.push_back(y == 0 ? v : uint8_t{0});
  }
  // compressBound gives the largest size the result can need. compress then writes the real size
  // into `size`, and the buffer is cut down to it.
  std::vector<uint8_t> out(compressBound(rows.size()));
  uLongf size = out.size();
  EXPECT_EQ(compress(out.data(), &size, rows.data(), rows.size()), Z_OK);
  out.resize(size);
  return out;
}

// Stamps spooled from several threads at once each land where their page draws them; an
// offset the spool never gave is refused and draws nothing.
TEST(PdfWriting, StampsSpooledFromOtherThreadsAreDrawnFromTheSpool) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_letter.pdf");
  ASSERT_TRUE(out && src);
  EXPECT_FALSE(src->spool_data({1, 2, 3}));  // an opened document has no spool
  const std::array<test::Rgb8, 4> colours = {{{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {200, 200, 0}}};
  struct Spooled {
    std::optional<SpooledData> rgb, alpha;
  };
  std::array<Spooled, colours.size()> spooled;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < colours.size(); i++) {
    // The index is captured by value because the loop goes on changing it. Each thread fills only
    // its own slot of `spooled`, so the array needs no lock; the spool itself is what the threads
    // share, with 22 calls from each of the four.
    threads.emplace_back([&, i] {
      const auto c = colours[i];
      const auto rgb = solid_rows(8, {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
      const auto alpha = solid_rows(8, {255});
      for (int k = 0; k < 20; k++) (void)out->spool_data(rgb);  // others' data in between
      spooled[i] = {out->spool_data(rgb), out->spool_data(alpha)};
    });
  }
  // All threads must be done before the slots are read below. Spooling needs no page, so the copy
  // and the overlay can come after it.
  for (auto& t : threads) t.join();
  ASSERT_EQ(outcome(out->copy_page_from(*src, 0)), "ok");
  auto ov = out->begin_overlay(0);
  ASSERT_TRUE(ov);
  for (size_t i = 0; i < colours.size(); i++) {
    ASSERT_TRUE(spooled[i].rgb && spooled[i].alpha);
    // The stamps are 40 wide and start 60 apart, at 100, 160, 220 and 280. The pixels checked
    // later, at 120 + 60 x i, are therefore their centres.
    const float x = 100 + 60 * static_cast<float>(i);
    EXPECT_EQ(ov->draw_spooled_rgba(*spooled[i].rgb, *spooled[i].alpha, 8, 8, x, 100, 40, 40), 0);
  }
  // One offset lies 2^30 bytes past real data and the other is one the spool did not hand out.
  // Both are refused with 6, and the pixel at 120, 320, in the middle of where they would have
  // been drawn, has to be pure white.
  const SpooledData beyond{spooled[0].alpha->at + (int64_t{1} << 30), spooled[0].alpha->count};
  EXPECT_EQ(ov->draw_spooled_rgba(*spooled[0].rgb, beyond, 8, 8, 100, 300, 40, 40), 6);
  EXPECT_EQ(ov->draw_spooled_rgba(SpooledData{0, 10}, *spooled[0].alpha, 8, 8, 100, 300, 40, 40), 6);
  EXPECT_EQ(ov->finish(), 0);
  const auto path = (dir.path() / "spooled.pdf").string();
  ASSERT_EQ(outcome(out->save(path)), "ok");
  auto again = MuPdfDoc::open(path);
  ASSERT_TRUE(again);
  auto px = test::render_page(**again, 0);
  ASSERT_TRUE(px);
  for (size_t i = 0; i < colours.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(test::near(px->at(120 + 60 * static_cast<int>(i), 120), colours[i], 3));
  }
  EXPECT_TRUE(test::near(px->at(120, 320), {255, 255, 255}, 0));
}

// The square is given in the coordinates of the page as displayed, so the same numbers must show
// at the same pixel on both pages whatever their own rotation or origin. The black pixel at 180,
// 180 comes from the page itself and shows that its content did not move.
TEST(PdfWriting, OverlayLandsInDisplayedSpaceOnRotatedAndOffsetPages) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_mixed.pdf");
  ASSERT_TRUE(out && src);
  for (int32_t page : {0, 1}) {
    ASSERT_EQ(outcome(out->copy_page_from(*src, page)), "ok");
    auto ov = out->begin_overlay(page);
    ASSERT_TRUE(ov);
    EXPECT_EQ(ov->draw_rect(true, 120, 120, 20, 20, 0, Rgb{0, 1, 0}, 1), 0);
    EXPECT_EQ(ov->finish(), 0);
  }
  const auto path = (dir.path() / "rotated.pdf").string();
  ASSERT_EQ(outcome(out->save(path)), "ok");
  auto again = MuPdfDoc::open(path);
  ASSERT_TRUE(again);
  for (int32_t page : {0, 1}) {
    SCOPED_TRACE(page);
    auto px = test::render_page(**again, page);
    ASSERT_TRUE(px);
    EXPECT_TRUE(test::near(px->at(130, 130), {0, 255, 0}, 3));
    EXPECT_TRUE(test::near(px->at(180, 180), {0, 0, 0}, 3));
  }
}

TEST(PdfWriting, DiscardedOverlayLeavesThePageAlone) {
  test::TempDir dir;
  auto [out, src] = new_pair("export_letter.pdf");
  ASSERT_TRUE(out && src);
  ASSERT_EQ(outcome(out->copy_page_from(*src, 0)), "ok");
  {
    auto ov = out->begin_overlay(0);
    ASSERT_TRUE(ov);
    EXPECT_EQ(ov->draw_rect(true, 300, 300, 50, 50, 0, Rgb{1, 0, 0}, 1), 0);
  }
  const auto path = (dir.path() / "plain.pdf").string();
  ASSERT_EQ(outcome(out->save(path)), "ok");
  auto again = MuPdfDoc::open(path);
  ASSERT_TRUE(again);
  auto px = test::render_page(**again, 0);
  ASSERT_TRUE(px);
  EXPECT_TRUE(test::near(px->at(320, 320), {255, 255, 255}, 0));
}

}  // namespace
}  // namespace kv
