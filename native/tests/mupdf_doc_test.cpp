/*
 * Checks how MuPdfDoc opens PDF fixtures, measures and draws their pages, answers bad requests and
 * shares one document between threads. Apart from the two tests of opening itself, each test gets
 * its document from open_fixture. Where messages matter, outcome turns a result into text, so
 * success and an exact error are compared in the same way. The failure and lock tests keep their
 * calls in tables of callables that take the document, so one loop can send different methods
 * through the same handle.
 */
#include "pdf/mupdf_doc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <functional>
#include <string>
#include <utility>

#include "test_support.h"

namespace kv {
namespace {

// A failed open is recorded here as a non-fatal failure, because gtest's ASSERT macros cannot be
// used in a function that returns a value. The caller then gets nullptr and has to assert on the
// pointer before using it.
std::unique_ptr<MuPdfDoc> open_fixture(const std::string& name) {
  auto doc = MuPdfDoc::open(test::fixture(name));
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  return doc ? std::move(*doc) : nullptr;
}

// The error text of a result, or "ok".
template <class T>
std::string outcome(const AppResult<T>& r) {
  return r ? "ok" : r.error().message();
}

TEST(MuPdfDocOpen, OpensAFixture) {
  const std::string path = test::fixture("letter.pdf");
  auto doc = MuPdfDoc::open(path);
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)->page_count(), 5);
  EXPECT_EQ((*doc)->path(), path);
}

TEST(MuPdfDocOpen, FailuresAreErrorValues) {
  const std::string open_failed = "PDF operation failed: Failed to open document (error code: 2)";
  // The explicit length 2 keeps the nul and the x; built from the literal alone, the string would
  // end at the nul and be empty. The nul is therefore the last byte but one, which is why the
  // expected position is size() - 2.
  const std::string nul_path = test::fixture("letter.pdf") + std::string("\0x", 2);
  const struct {
    std::string path;
    AppErrorKind kind;
    std::string message;
  } cases[] = {
      {test::fixture("no-such-file.pdf"), AppErrorKind::Pdf, open_failed},
      {test::fixture("garbage.pdf"), AppErrorKind::Pdf, open_failed},
      {test::fixture("empty.pdf"), AppErrorKind::Pdf, open_failed},
      {"", AppErrorKind::Pdf, open_failed},
      {nul_path, AppErrorKind::InvalidPath,
       "Invalid path: nul byte found in provided data at position: " + std::to_string(nul_path.size() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto doc = MuPdfDoc::open(c.path);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, c.kind);
    EXPECT_EQ(doc.error().message(), c.message);
  }
}

TEST(MuPdfDocOpen, TruncatedFileIsRepairedAndRenders) {
  auto doc = open_fixture("truncated.pdf");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->page_count(), 5);
  // Opening and counting the pages does not show that their contents survived, so each page is
  // also measured and drawn in both output forms.
  for (int32_t page = 0; page < doc->page_count(); page++) {
    SCOPED_TRACE(page);
    EXPECT_EQ(outcome(doc->get_page_bounds(page)), "ok");
    EXPECT_EQ(outcome(doc->render_page_rgba(page, 1)), "ok");
    EXPECT_EQ(outcome(doc->render_page_to_buffer(page, 0.5f)), "ok");
  }
}

TEST(MuPdfDocBounds, RotatedPageStartsAtOriginWithSwappedExtents) {
  auto letter = open_fixture("letter.pdf");
  auto rotated = open_fixture("rotated.pdf");
  ASSERT_TRUE(letter && rotated);
  EXPECT_EQ(letter->get_page_bounds(0).value(), (PageBounds{0, 0, 612, 792}));
  EXPECT_EQ(rotated->get_page_bounds(0).value(), (PageBounds{0, 0, 792, 612}));
  // Five pages have the indexes 0 to 4, so 5 is the first one past the end. The message repeats
  // the index as it was given, the negative one included.
  EXPECT_EQ(outcome(letter->get_page_bounds(5)), "PDF operation failed: Failed to get bounds for page 5");
  EXPECT_EQ(outcome(letter->get_page_bounds(-1)), "PDF operation failed: Failed to get bounds for page -1");
}

TEST(MuPdfDocRender, RgbaResultOwnsExactlyTheRows) {
  auto doc = open_fixture("letter.pdf");
  ASSERT_TRUE(doc);
  auto page = doc->render_page_rgba(0, 3);
  ASSERT_TRUE(page);
  // The page is 612 x 792 points, so zoom 3 gives 1836 x 2376 pixels. At 4 bytes a pixel a row
  // takes 1836 * 4 = 7344 bytes, and the data must hold those rows and nothing more.
  EXPECT_EQ(page->width, 1836u);
  EXPECT_EQ(page->height, 2376u);
  EXPECT_EQ(page->stride, 7344u);
  EXPECT_EQ(page->data.size(), size_t{7344} * 2376);

  // The tile's extent is given before zooming: 200 x 150 at zoom 6 comes out as 1200 x 900 pixels.
  auto tile = doc->render_tile_rgba(0, 6, 0, 0, 200, 150);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width, 1200u);
  EXPECT_EQ(tile->height, 900u);
  EXPECT_EQ(tile->data.size(), size_t{tile->stride} * 900);
}

TEST(MuPdfDocRender, PngResultsArePngFiles) {
  auto doc = open_fixture("letter.pdf");
  ASSERT_TRUE(doc);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (auto png : {doc->render_page_to_buffer(1, 1), doc->render_tile_to_buffer(1, 2, 10, 10, 100, 100)}) {
    ASSERT_TRUE(png) << png.error().message();
    // Fatal, since the comparison below reads 8 bytes from the data.
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::memcmp(png->data(), kSignature, 8), 0);
  }
}

using Call = std::function<std::string(MuPdfDoc&)>;

struct NamedCall {
  const char* name;
  Call call;
  std::string expected;
};

TEST(MuPdfDocRender, FailuresCarryTheirMessagesAndLeaveTheHandleUsable) {
  const std::string too_large = "PDF operation failed: tile too large";
  // Zoom 9 asks for 5508 x 7128 = 39,261,024 pixels and the square tile for 5657 * 5657 =
  // 32,001,649. Zoom 0 and a NaN zoom are refused with the same message although they describe no
  // large image.
  const NamedCall cases[] = {
      {"page rgba, page out of range", [](MuPdfDoc& d) { return outcome(d.render_page_rgba(7, 1)); },
       "PDF operation failed: Failed to render page 7 to RGBA (error code: 4)"},
      {"tile rgba, page out of range", [](MuPdfDoc& d) { return outcome(d.render_tile_rgba(7, 1, 0, 0, 10, 10)); },
       "PDF operation failed: Failed to render tile for page 7 to RGBA (error code: 4)"},
      {"page png, page out of range", [](MuPdfDoc& d) { return outcome(d.render_page_to_buffer(-3, 1)); },
       "PDF operation failed: Failed to render page -3 (error code: 4)"},
      {"tile png, page out of range", [](MuPdfDoc& d) { return outcome(d.render_tile_to_buffer(7, 1, 0, 0, 10, 10)); },
       "PDF operation failed: Failed to render tile for page 7 (error code: 4)"},
      {"page rgba, zoom 9", [](MuPdfDoc& d) { return outcome(d.render_page_rgba(0, 9)); }, too_large},
      {"page rgba, zoom 1e50", [](MuPdfDoc& d) { return outcome(d.render_page_rgba(0, static_cast<float>(1e50))); },
       too_large},
      {"page png, zoom 0", [](MuPdfDoc& d) { return outcome(d.render_page_to_buffer(0, 0)); }, too_large},
      {"tile rgba, 5657 square", [](MuPdfDoc& d) { return outcome(d.render_tile_rgba(0, 1, 0, 0, 5657, 5657)); },
       too_large},
      {"tile png, NaN zoom",
       [](MuPdfDoc& d) { return outcome(d.render_tile_to_buffer(0, std::nanf(""), 0, 0, 10, 10)); }, too_large},
  };
  auto doc = open_fixture("letter.pdf");
  ASSERT_TRUE(doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(*doc), c.expected);
    // Drawn after every refused call on the same handle: a call that kept the lock or left the
    // document in a bad state would make this fail.
    EXPECT_EQ(outcome(doc->render_page_rgba(0, 0.5f)), "ok");
  }
}

TEST(MuPdfDocLock, PoisonedHandleAnswersStateLockEverywhere) {
  // These are valid requests for this fixture, so the lock message can come only from the poisoned
  // state and not from a bad page or size.
  const std::pair<const char*, Call> calls[] = {
      {"bounds", [](MuPdfDoc& d) { return outcome(d.get_page_bounds(0)); }},
      {"page rgba", [](MuPdfDoc& d) { return outcome(d.render_page_rgba(0, 1)); }},
      {"tile rgba", [](MuPdfDoc& d) { return outcome(d.render_tile_rgba(0, 1, 0, 0, 10, 10)); }},
      {"page png", [](MuPdfDoc& d) { return outcome(d.render_page_to_buffer(0, 1)); }},
      {"tile png", [](MuPdfDoc& d) { return outcome(d.render_tile_to_buffer(0, 1, 0, 0, 10, 10)); }},
  };
  auto doc = open_fixture("letter.pdf");
  ASSERT_TRUE(doc);
  doc->mark_poisoned();
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(*doc), "Failed to acquire state lock");
  }
  // The capture has to begin before reset(), because the message is written while the document is
  // being destroyed.
  testing::internal::CaptureStderr();
  doc.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("MuPdfInner mutex poisoned during drop; attempting cleanup"),
            std::string::npos);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Drawing a large sheet (the zoom-3 image of a 30 x 20 in sheet, 112 MB) leaves its document free:
// the next page of the same document, asked for meanwhile, is drawn at once rather than after the
// large one, and both images are whole.
TEST(MuPdfDocConcurrency, ThePageAfterALargeSheetDrawsWhileTheSheetDraws) {
  auto doc = open_fixture("plan_set_30x20.pdf");
  ASSERT_TRUE(doc);
  // Both lists built: what is left of each render is drawing.
  ASSERT_TRUE(doc->prepare_page(0));
  ASSERT_TRUE(doc->prepare_page(1));
  struct Case {
    const char* what;
    std::function<bool()> draw_next;
  };
  const std::vector<Case> cases = {
      {"page", [&] { return doc->render_page_rgba_body(1, 0.25f).has_value(); }},
      {"tile", [&] { return doc->render_tile_rgba_body(1, 1.0f, 0, 0, 400, 300).has_value(); }},
      {"pixmap", [&] { return doc->render_page_rgba(1, 0.25f).has_value(); }},
  };
  for (const auto& c : cases) {
    std::atomic<bool> started{false}, large_done{false};
    // Starts as an error, so a render that stored nothing cannot pass for an image. It needs no
    // lock: the thread writes it, and this test reads it only after join().
    AppResult<RenderedRgbaBody> large = unexpected(AppError::internal("not drawn"));
    std::thread sheet([&] {
      started = true;
      large = doc->render_page_rgba_body(0, 3.0f);
      large_done = true;
    });
    while (!started) std::this_thread::yield();
    // The started flag is set before the render call, so it shows only that the thread runs. The
    // pause gives the large render time to get under way before the next page is asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const bool next_ok = c.draw_next();
    // Has to be read before join(), after which large_done is true in any case.
    const bool next_first = !large_done;
    // Joined ahead of the checks: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole process.
    sheet.join();
    EXPECT_TRUE(next_ok) << c.what;
    EXPECT_TRUE(next_first) << c.what << ": waited for the large sheet's whole render";
    ASSERT_TRUE(large) << large.error().message();
    // 30 in * 72 points * zoom 3 = 6480 pixels and 20 * 72 * 3 = 4320; at 4 bytes each that is
    // 111,974,400 bytes.
    EXPECT_EQ(large->width, 6480u);
    EXPECT_EQ(large->height, 4320u);
  }
}

}  // namespace
}  // namespace kv
