#include "pdf/mupdf_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kUntouched = -7;
constexpr size_t kUntouchedLength = 777;

// A context with one fixture open on it, dropped in the required order.
struct Opened {
  explicit Opened(const std::string& name) : ctx(mupdf_new_context()) {
    int status = 0;
    doc = mupdf_open_document(ctx, test::fixture(name).c_str(), &status);
  }
  ~Opened() {
    mupdf_drop_document(ctx, doc);
    mupdf_drop_context(ctx);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  int32_t cached() const { return mupdf_debug_cached_list_count(doc); }
  int32_t slot(int32_t i) const { return mupdf_debug_cached_list_page(doc, i); }

  bridge_context* ctx;
  bridge_document* doc;
};

// The budget every document's display lists share, for one test; the default comes back after.
struct ListBudget {
  explicit ListBudget(size_t bytes) { mupdf_debug_set_list_budget(bytes); }
  ~ListBudget() { mupdf_debug_set_list_budget(0); }
  ListBudget(const ListBudget&) = delete;
  ListBudget& operator=(const ListBudget&) = delete;
};

struct FreeBuffer {
  void operator()(uint8_t* p) const { mupdf_free_buffer(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

struct Rgba {
  Buffer data;
  int32_t width = kUntouched, height = kUntouched, stride = kUntouched;
  int status = 0;

  const uint8_t* pixel(int32_t x, int32_t y) const { return data.get() + static_cast<size_t>(y) * stride + x * 4; }
  bool white(int32_t x, int32_t y) const {
    const uint8_t* p = pixel(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
  }
  // Darkest channel value anywhere in the rectangle [x0, x1) x [y0, y1).
  int darkest(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    int dark = 255;
    for (int32_t y = y0; y < y1; y++)
      for (int32_t x = x0; x < x1; x++)
        for (int c = 0; c < 3; c++) dark = std::min<int>(dark, pixel(x, y)[c]);
    return dark;
  }
};

struct Png {
  Buffer data;
  size_t length = kUntouchedLength;
  int status = 0;
};

Rgba page_rgba(bridge_context* ctx, bridge_document* doc, int32_t page, float zoom) {
  Rgba r;
  r.data.reset(mupdf_render_page_to_rgba(ctx, doc, page, &r.width, &r.height, &r.stride, &r.status, zoom));
  return r;
}

Rgba tile_rgba(bridge_context* ctx, bridge_document* doc, int32_t page, float zoom, float x, float y, float w,
               float h) {
  Rgba r;
  r.data.reset(mupdf_render_tile_to_rgba(ctx, doc, page, &r.width, &r.height, &r.stride, &r.status, zoom, x, y, w, h));
  return r;
}

Png page_png(bridge_context* ctx, bridge_document* doc, int32_t page, float zoom) {
  Png r;
  r.data.reset(mupdf_render_page_to_png(ctx, doc, page, &r.length, &r.status, zoom));
  return r;
}

Png tile_png(bridge_context* ctx, bridge_document* doc, int32_t page, float zoom, float x, float y, float w,
             float h) {
  Png r;
  r.data.reset(mupdf_render_tile_to_png(ctx, doc, page, &r.length, &r.status, zoom, x, y, w, h));
  return r;
}

void expect_refused(const Rgba& r, int status) {
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.width, kUntouched);
  EXPECT_EQ(r.height, kUntouched);
  EXPECT_EQ(r.stride, kUntouched);
}

void expect_refused(const Png& r, int status) {
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.length, kUntouchedLength);
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Width and height from the IHDR chunk, after checking the signature and the 8-bit RGB format.
std::pair<uint32_t, uint32_t> png_size(const Png& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_GT(png.length, 33u);
  if (png.length <= 33) return {0, 0};
  const uint8_t* d = png.data.get();
  EXPECT_EQ(std::memcmp(d, kSignature, 8), 0);
  EXPECT_EQ(std::memcmp(d + 12, "IHDR", 4), 0);
  EXPECT_EQ(d[24], 8);  // bit depth
  EXPECT_EQ(d[25], 2);  // colour type: RGB without alpha
  return {be32(d + 16), be32(d + 20)};
}

// ---- size rule ----

struct SizeCase {
  float zoom, w, h;
  int status;
  int32_t width, height;
};

const SizeCase kTileSizes[] = {
    {6, 200, 150, 0, 1200, 900},
    {1, 4000, 8000, 0, 4000, 8000},  // exactly 32,000,000 pixels
    {0.5f, 8000, 16000, 0, 4000, 8000},
    {1, 5657, 5657, 9, 0, 0},        // 32,001,649 pixels
    {1, 4000, 8001, 9, 0, 0},
    {1, 16384, 1, 0, 16384, 1},
    {1, 1, 16384, 0, 1, 16384},
    {1, 16385, 1, 9, 0, 0},
    {1, 1, 16385, 9, 0, 0},
    {2.5f, 1, 1, 0, 3, 3},           // 2.5 + 0.5 rounds up
    {1, 0.5f, 0.5f, 0, 1, 1},
    {1, 0.1f, 100, 9, 0, 0},         // less than half a pixel
    {1, 100, 0, 9, 0, 0},
    {0, 100, 100, 9, 0, 0},
    {-1, 100, 100, 9, 0, 0},
    {kNaN, 100, 100, 9, 0, 0},
    {kInf, 100, 100, 9, 0, 0},
    {std::numeric_limits<float>::max(), 100, 100, 9, 0, 0},
    {1, kNaN, 100, 9, 0, 0},
    {1, -kInf, 100, 9, 0, 0},
};

TEST(BridgeSizeRule, TileRgbaFollowsTheSizeRule) {
  Opened o("letter.pdf");
  for (const SizeCase& c : kTileSizes) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " tile " << c.w << " x " << c.h);
    Rgba r = tile_rgba(o.ctx, o.doc, 0, c.zoom, 0, 0, c.w, c.h);
    if (c.status != 0) {
      expect_refused(r, c.status);
      continue;
    }
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.stride, c.width * 4);
  }
}

TEST(BridgeSizeRule, TilesAreRefusedBeforeTheDocumentIsTouched) {
  // With no document at all, a bad size still answers 9 while a good size reaches MuPDF and fails 4.
  for (const SizeCase& c : kTileSizes) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " tile " << c.w << " x " << c.h);
    int expected = c.status == 0 ? MUPDF_ERR_RENDER : MUPDF_ERR_SIZE;
    expect_refused(tile_rgba(nullptr, nullptr, 0, c.zoom, 0, 0, c.w, c.h), expected);
    expect_refused(tile_png(nullptr, nullptr, 0, c.zoom, 0, 0, c.w, c.h), expected);
  }
}

TEST(BridgeSizeRule, TilePngRefusesTheSameSizes) {
  Opened o("letter.pdf");
  for (const SizeCase& c : kTileSizes) {
    if (c.status == 0) continue;  // accepted sizes are covered by the RGBA table; encoding them is slow
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " tile " << c.w << " x " << c.h);
    expect_refused(tile_png(o.ctx, o.doc, 0, c.zoom, 0, 0, c.w, c.h), MUPDF_ERR_SIZE);
  }
}

TEST(BridgeSizeRule, PageRendersUseThePageExtent) {
  Opened o("letter.pdf");
  Rgba r = page_rgba(o.ctx, o.doc, 0, 3);
  ASSERT_NE(r.data, nullptr);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.width, 1836);
  EXPECT_EQ(r.height, 2376);
  EXPECT_EQ(r.stride, 7344);

  // 612 x 792 at zoom 9 is 39 million pixels; the others give a side below one pixel.
  for (float zoom : {9.0f, 0.0f, -1.0f, kNaN, kInf, 0.0001f}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    expect_refused(page_rgba(o.ctx, o.doc, 0, zoom), MUPDF_ERR_SIZE);
    expect_refused(page_png(o.ctx, o.doc, 0, zoom), MUPDF_ERR_SIZE);
  }
}

TEST(BridgeSizeRule, AFailureKeepsACodeAlreadyInTheStatus) {
  Opened o("letter.pdf");
  int32_t w = kUntouched, h = kUntouched, s = kUntouched;
  int status = MUPDF_ERR_SAVE;
  EXPECT_EQ(mupdf_render_page_to_rgba(o.ctx, o.doc, 99, &w, &h, &s, &status, 1), nullptr);
  EXPECT_EQ(status, MUPDF_ERR_SAVE);
}

// ---- failures ----

TEST(BridgeRender, PagesOutOfRangeFailWithCode4AndCacheNothing) {
  Opened o("letter.pdf");
  for (int32_t page : {5, 40, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    expect_refused(page_rgba(o.ctx, o.doc, page, 1), MUPDF_ERR_RENDER);
    expect_refused(tile_rgba(o.ctx, o.doc, page, 1, 0, 0, 10, 10), MUPDF_ERR_RENDER);
    expect_refused(page_png(o.ctx, o.doc, page, 1), MUPDF_ERR_RENDER);
    expect_refused(tile_png(o.ctx, o.doc, page, 1, 0, 0, 10, 10), MUPDF_ERR_RENDER);
  }
  EXPECT_EQ(o.cached(), 0);
}

TEST(BridgeRender, NullHandlesAreHarmless) {
  Opened o("letter.pdf");
  mupdf_drop_document(o.ctx, nullptr);
  mupdf_drop_document(nullptr, nullptr);
  mupdf_drop_context(nullptr);
  mupdf_free_buffer(nullptr);
  EXPECT_EQ(mupdf_get_page_count(o.ctx, nullptr), 0);
  EXPECT_EQ(mupdf_get_page_count(nullptr, nullptr), 0);
  EXPECT_EQ(mupdf_debug_cached_list_count(nullptr), 0);
  expect_refused(page_rgba(o.ctx, nullptr, 0, 1), MUPDF_ERR_RENDER);
  expect_refused(page_png(nullptr, nullptr, 0, 1), MUPDF_ERR_RENDER);
  // The real document still works afterwards.
  EXPECT_EQ(mupdf_get_page_count(o.ctx, o.doc), 5);
}

TEST(BridgeOpen, UnreadableFilesFailWithCode2) {
  bridge_context* ctx = mupdf_new_context();
  ASSERT_NE(ctx, nullptr);
  for (std::string name : {"garbage.pdf", "empty.pdf", "no-such-file.pdf"}) {
    SCOPED_TRACE(name);
    int status = 0;
    EXPECT_EQ(mupdf_open_document(ctx, test::fixture(name).c_str(), &status), nullptr);
    EXPECT_EQ(status, MUPDF_ERR_OPEN);
  }
  int status = 0;
  EXPECT_EQ(mupdf_open_document(ctx, nullptr, &status), nullptr);
  EXPECT_EQ(status, MUPDF_ERR_OPEN);
  mupdf_drop_context(ctx);
}

// MuPDF rebuilds the cross-reference table of a cut file; the page tree survives, the lost content
// streams leave blank pages.
TEST(BridgeOpen, TruncatedFileOpensThroughRepair) {
  Opened o("truncated.pdf");
  ASSERT_NE(o.doc, nullptr);
  ASSERT_EQ(mupdf_get_page_count(o.ctx, o.doc), 5);
  for (int32_t page = 0; page < 5; page++) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    Rgba r = page_rgba(o.ctx, o.doc, page, 0.5f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.width, 306);
  }
}

// ---- geometry ----

TEST(BridgeBounds, ReportsPageBoundsWithoutCaching) {
  Opened o("letter.pdf");
  float b[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  ASSERT_EQ(mupdf_get_page_bounds(o.ctx, o.doc, 4, &b[0], &b[1], &b[2], &b[3]), 1);
  EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{0, 0, 612, 792}));
  EXPECT_EQ(o.cached(), 0);
  EXPECT_EQ(mupdf_get_page_count(o.ctx, o.doc), 5);
}

TEST(BridgeBounds, FailuresLeaveOutputsUntouched) {
  Opened o("letter.pdf");
  for (int missing = 0; missing < 4; missing++) {
    SCOPED_TRACE(testing::Message() << "null output " << missing);
    float b[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    float* out[4] = {&b[0], &b[1], &b[2], &b[3]};
    out[missing] = nullptr;
    EXPECT_EQ(mupdf_get_page_bounds(o.ctx, o.doc, 0, out[0], out[1], out[2], out[3]), 0);
    for (float v : b) EXPECT_EQ(v, kUntouched);
  }
  for (int32_t page : {5, -1}) {
    float b[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(mupdf_get_page_bounds(o.ctx, o.doc, page, &b[0], &b[1], &b[2], &b[3]), 0);
    for (float v : b) EXPECT_EQ(v, kUntouched);
  }
  float b[4];
  EXPECT_EQ(mupdf_get_page_bounds(o.ctx, nullptr, 0, &b[0], &b[1], &b[2], &b[3]), 0);
}

// ---- pixels ----

TEST(BridgePixels, PageRgbaIsOpaqueWithContentWhereThePdfDrewIt) {
  Opened o("letter.pdf");
  Rgba r = page_rgba(o.ctx, o.doc, 0, 1);
  ASSERT_NE(r.data, nullptr);
  for (int32_t y = 0; y < r.height; y++)
    for (int32_t x = 0; x < r.width; x++) ASSERT_EQ(r.pixel(x, y)[3], 255) << x << "," << y;
  EXPECT_TRUE(r.white(600, 780));
  EXPECT_TRUE(r.white(10, 10));
  // "Page 1", 24 pt, baseline 700 from the bottom: 92 from the top.
  EXPECT_LT(r.darkest(72, 72, 150, 93), 80);
  // Red rectangle 300..400 x 300..350 from the bottom.
  const uint8_t* red = r.pixel(350, 792 - 325);
  EXPECT_GT(red[0], 180);
  EXPECT_LT(red[1], 40);
  EXPECT_LT(red[2], 40);
  // Blue 2 pt line at 100 from the bottom.
  const uint8_t* blue = r.pixel(300, 792 - 100);
  EXPECT_LT(blue[0], 80);
  EXPECT_GT(blue[2], 180);
}

TEST(BridgePixels, RotatedPageIsDrawnInDisplayOrientation) {
  // The square at the MediaBox's lower-left corner shows at the top-left once turned 90 degrees.
  Opened o("rotated.pdf");
  Rgba r = page_rgba(o.ctx, o.doc, 0, 1);
  ASSERT_NE(r.data, nullptr);
  ASSERT_EQ(r.width, 792);
  ASSERT_EQ(r.height, 612);
  EXPECT_LT(r.darkest(45, 45, 55, 55), 10);
  EXPECT_TRUE(r.white(50, 560));
  EXPECT_TRUE(r.white(750, 50));
}

TEST(BridgePixels, TileMatchesTheSameRegionOfThePage) {
  Opened o("letter.pdf");
  const float zoom = 2;
  Rgba page = page_rgba(o.ctx, o.doc, 0, zoom);
  Rgba tile = tile_rgba(o.ctx, o.doc, 0, zoom, 60, 60, 150, 60);
  ASSERT_NE(page.data, nullptr);
  ASSERT_NE(tile.data, nullptr);
  ASSERT_EQ(tile.width, 300);
  ASSERT_EQ(tile.height, 120);
  EXPECT_LT(tile.darkest(0, 0, tile.width, tile.height), 80);  // the tile holds part of "Page 1"
  for (int32_t y = 0; y < tile.height; y++)
    ASSERT_EQ(std::memcmp(tile.pixel(0, y), page.pixel(120, 120 + y), tile.width * 4), 0) << "row " << y;
}

TEST(BridgePixels, TilePartlyOutsideThePageIsOpaqueWhiteThere) {
  Opened o("rotated.pdf");
  Rgba r = tile_rgba(o.ctx, o.doc, 0, 1, -50, -50, 100, 100);
  ASSERT_NE(r.data, nullptr);
  for (int32_t y = 0; y < 100; y++)
    for (int32_t x = 0; x < 100; x++) {
      if (x < 50 || y < 50)
        ASSERT_TRUE(r.white(x, y)) << x << "," << y;
      else
        ASSERT_LT(r.pixel(x, y)[0], 10) << x << "," << y;
    }
}

TEST(BridgePixels, PngRendersAreCompleteRgbPngFiles) {
  Opened letter("letter.pdf");
  Png page = page_png(letter.ctx, letter.doc, 0, 1);
  ASSERT_EQ(page.status, 0);
  EXPECT_EQ(png_size(page), std::make_pair(612u, 792u));

  Png tile = tile_png(letter.ctx, letter.doc, 0, 1, 50, 50, 200, 150);
  ASSERT_EQ(tile.status, 0);
  EXPECT_EQ(png_size(tile), std::make_pair(200u, 150u));

  Opened rotated("rotated.pdf");
  Png turned = page_png(rotated.ctx, rotated.doc, 0, 0.5f);
  ASSERT_EQ(turned.status, 0);
  EXPECT_EQ(png_size(turned), std::make_pair(396u, 306u));
  EXPECT_EQ(rotated.cached(), 0);  // PNG renders interpret the page afresh
}

// ---- display-list cache ----

// A 20 x 20 render of a 200 x 200 page: cheap, and enough to build or look up the page's list.
void render(const Opened& o, int32_t page) {
  ASSERT_EQ(page_rgba(o.ctx, o.doc, page, 0.1f).status, 0) << "page " << page;
}

void render_tile(const Opened& o, int32_t page) {
  ASSERT_EQ(tile_rgba(o.ctx, o.doc, page, 1, 0, 0, 10, 10).status, 0) << "page " << page;
}

void fill_cache(const Opened& o) {
  for (int32_t p = 0; p < 32; p++) render(o, p);
}

TEST(BridgeCache, FillsSlotsInFirstUseOrderThenEvictsTheOldest) {
  Opened o("many_pages.pdf");
  fill_cache(o);
  ASSERT_EQ(o.cached(), 32);
  for (int32_t i = 0; i < 32; i++) EXPECT_EQ(o.slot(i), i);
  render(o, 31);  // a hit: no new slot, no eviction
  EXPECT_EQ(o.cached(), 32);
  EXPECT_EQ(o.slot(0), 0);

  render(o, 32);
  EXPECT_EQ(o.cached(), 32);
  EXPECT_EQ(o.slot(0), 32);
  render(o, 0);  // evicted, so built again in the slot now oldest
  EXPECT_EQ(o.slot(1), 0);
  EXPECT_EQ(o.slot(0), 32);
}

TEST(BridgeCache, PageAndTileLookupsRefreshAnEntry) {
  for (bool by_tile : {false, true}) {
    SCOPED_TRACE(by_tile ? "tile" : "page");
    Opened o("many_pages.pdf");
    fill_cache(o);
    by_tile ? render_tile(o, 0) : render(o, 0);
    render(o, 32);
    EXPECT_EQ(o.slot(0), 0);
    EXPECT_EQ(o.slot(1), 32);
  }
}

TEST(BridgeCache, RefusedPageRenderStillCachesTheList) {
  Opened o("many_pages.pdf");
  expect_refused(page_rgba(o.ctx, o.doc, 7, 0), MUPDF_ERR_SIZE);
  EXPECT_EQ(o.cached(), 1);
  EXPECT_EQ(o.slot(0), 7);
  // A refused tile never gets as far as the cache.
  expect_refused(tile_rgba(o.ctx, o.doc, 8, 0, 0, 0, 10, 10), MUPDF_ERR_SIZE);
  EXPECT_EQ(o.cached(), 1);
}

TEST(BridgeCache, OnePageIsCachedOnceAcrossZoomsAndTiles) {
  Opened o("many_pages.pdf");
  for (float zoom : {0.1f, 1.0f, 2.0f}) ASSERT_EQ(page_rgba(o.ctx, o.doc, 3, zoom).status, 0);
  render_tile(o, 3);
  EXPECT_EQ(o.cached(), 1);
  EXPECT_EQ(o.slot(1), -1);
}

TEST(BridgeCache, PreparingAPageCachesItsListForTheFirstRender) {
  Opened o("many_pages.pdf");
  EXPECT_EQ(mupdf_prepare_page(o.ctx, o.doc, 4), 1);
  EXPECT_EQ(mupdf_prepare_page(o.ctx, o.doc, 4), 1);  // already there: no second slot
  ASSERT_EQ(o.cached(), 1);
  EXPECT_EQ(o.slot(0), 4);
  ASSERT_EQ(page_rgba(o.ctx, o.doc, 4, 1).status, 0);
  EXPECT_EQ(o.cached(), 1);
}

// Pages of a plan set in a given order against a byte budget of about three of its lists: after
// each build the lists held are the most recently used pages, as many as fit, the page just
// built always among them.
TEST(BridgeCache, ByteBudgetKeepsTheMostRecentListsThatFit) {
  Opened o("plan_set_36x24.pdf");
  ASSERT_EQ(mupdf_prepare_page(o.ctx, o.doc, 1), 1);
  const size_t one = mupdf_debug_cached_list_bytes(o.doc, 0);
  EXPECT_GT(one, 12500u * 8) << "a sheet of 12,500 segments weighs what its list holds";
  const size_t budget = one * 7 / 2;
  ListBudget limit(budget);

  std::vector<int32_t> recency = {1};  // most recent last
  std::map<int32_t, size_t> weight;    // each page's bytes while it was held
  auto use = [&](int32_t page) {
    ASSERT_EQ(page_rgba(o.ctx, o.doc, page, 0.05f).status, 0) << page;
    std::erase(recency, page);
    recency.push_back(page);
    size_t held = 0;
    std::set<int32_t> cached;
    for (int32_t s = 0; s < o.cached(); s++) {
      cached.insert(o.slot(s));
      weight[o.slot(s)] = mupdf_debug_cached_list_bytes(o.doc, s);
      held += weight[o.slot(s)];
    }
    EXPECT_EQ(held, mupdf_debug_cached_list_bytes(o.doc, -1)) << page;
    EXPECT_TRUE(cached.count(page)) << page;
    EXPECT_LE(held, budget) << page;
    // The held pages are the most recent ones, and the next older one would not have fitted.
    size_t k = cached.size();
    std::set<int32_t> newest(recency.end() - static_cast<std::ptrdiff_t>(k), recency.end());
    EXPECT_EQ(cached, newest) << "after page " << page;
    if (k < recency.size()) {
      EXPECT_GT(held + weight[recency[recency.size() - k - 1]], budget) << page;
    }
  };
  for (int32_t page : {2, 3, 4, 5, 6, 3, 7, 8, 2, 9}) use(page);
  EXPECT_GE(o.cached(), 2);
  EXPECT_LE(o.cached(), 4);
}

TEST(BridgeCache, AListHeavierThanTheBudgetIsStillDrawnAndKeptAlone) {
  Opened o("plan_set_36x24.pdf");
  ListBudget limit(1);
  for (int32_t page : {0, 1, 2}) {
    Rgba r = page_rgba(o.ctx, o.doc, page, 0.2f);
    ASSERT_EQ(r.status, 0) << page;
    EXPECT_LT(r.darkest(0, 0, r.width, r.height), 200) << "the sheet's line work is drawn";
    EXPECT_EQ(o.cached(), 1);
    EXPECT_EQ(o.slot(0), page);
  }
}

// Two files of a plan set open at once and used in turns against a budget of about three lists:
// the budget holds for both together, and what goes is the least recently used list of either
// file. With a budget per file, each kept its own lists whatever the other held.
TEST(BridgeCache, OneBudgetHoldsAcrossDocumentsAndShedsTheOldestListOfAny) {
  Opened a("plan_set_36x24.pdf"), b("plan_set_36x24.pdf");
  const Opened* files[] = {&a, &b};
  ASSERT_EQ(mupdf_prepare_page(a.ctx, a.doc, 1), 1);
  ASSERT_EQ(mupdf_prepare_page(b.ctx, b.doc, 1), 1);
  const size_t one = std::max(mupdf_debug_cached_list_bytes(a.doc, 0), mupdf_debug_cached_list_bytes(b.doc, 0));
  const size_t budget = one * 7 / 2;
  ListBudget limit(budget);

  using Key = std::pair<int, int32_t>;       // file, page
  std::vector<Key> recency = {{0, 1}, {1, 1}};  // most recent last
  std::map<Key, size_t> weight;              // each list's bytes while it was held
  auto use = [&](int file, int32_t page) {
    const Opened& o = *files[file];
    ASSERT_EQ(page_rgba(o.ctx, o.doc, page, 0.05f).status, 0) << file << ":" << page;
    std::erase(recency, Key{file, page});
    recency.push_back({file, page});
    std::set<Key> cached;
    size_t held = 0;
    for (int f = 0; f < 2; f++)
      for (int32_t s = 0; s < files[f]->cached(); s++) {
        const Key k{f, files[f]->slot(s)};
        cached.insert(k);
        weight[k] = mupdf_debug_cached_list_bytes(files[f]->doc, s);
        held += weight[k];
      }
    EXPECT_EQ(held, mupdf_debug_cached_list_bytes(nullptr, -1)) << "the process total is the files' sum";
    EXPECT_TRUE(cached.count({file, page})) << file << ":" << page;
    EXPECT_LE(held, budget) << file << ":" << page;
    const size_t k = cached.size();
    std::set<Key> newest(recency.end() - static_cast<std::ptrdiff_t>(k), recency.end());
    EXPECT_EQ(cached, newest) << "after " << file << ":" << page;
    if (k < recency.size()) {
      EXPECT_GT(held + weight[recency[recency.size() - k - 1]], budget) << file << ":" << page;
    }
  };
  const Key turns[] = {{0, 2}, {1, 2}, {0, 3}, {1, 1}, {1, 4}, {0, 2}, {0, 5}, {1, 6}, {0, 3}, {1, 4}};
  for (const auto& [file, page] : turns) use(file, page);
  EXPECT_GT(a.cached(), 0);
  EXPECT_GT(b.cached(), 0);
}

// With every build shedding every other list, a file's list is evicted by the other file's builds
// while it is being drawn: the drawing keeps it whole until it is done.
TEST(BridgeCache, AListEvictedWhileDrawnIsDrawnWhole) {
  Opened a("plan_set_36x24.pdf"), b("plan_set_36x24.pdf");
  std::vector<Rgba> expected;
  for (int32_t page = 0; page < 3; page++) expected.push_back(page_rgba(a.ctx, a.doc, page, 0.2f));
  ListBudget limit(1);
  std::atomic<bool> stop{false};
  std::thread builder([&] {
    for (int32_t i = 0; !stop.load(); i++) (void)mupdf_prepare_page(b.ctx, b.doc, i % 8);
  });
  for (int i = 0; i < 6; i++) {
    const int32_t page = i % 3;
    Rgba r = page_rgba(a.ctx, a.doc, page, 0.2f);
    ASSERT_EQ(r.status, 0) << i;
    const Rgba& e = expected[static_cast<size_t>(page)];
    ASSERT_EQ(r.height, e.height);
    EXPECT_EQ(std::memcmp(r.data.get(), e.data.get(), static_cast<size_t>(r.stride) * r.height), 0) << i;
  }
  stop = true;
  builder.join();
}

TEST(BridgeCache, PreparingAPageThatDoesNotLoadCachesNothing) {
  Opened o("letter.pdf");
  for (int32_t page : {5, -1, INT32_MAX}) EXPECT_EQ(mupdf_prepare_page(o.ctx, o.doc, page), 0) << page;
  EXPECT_EQ(mupdf_prepare_page(o.ctx, nullptr, 0), 0);
  EXPECT_EQ(mupdf_prepare_page(nullptr, o.doc, 0), 0);
  EXPECT_EQ(o.cached(), 0);
}

}  // namespace
}  // namespace kv
