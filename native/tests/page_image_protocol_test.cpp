#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "pdf/doc_state.h"
#include "pdf/page_commands.h"
#include "protocol/grey_body.h"
#include "protocol/page_image_protocol.h"
#include "protocol/runs_body.h"
#include "test_support.h"

namespace kv {
namespace {

// A registered 5-page letter document under the id "ID".
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(open_file(state, app, "ID", test::fixture("letter.pdf")).value().page_count, 5); }
  ProtocolResponse get(const std::string& route, std::string_view accept = {}) {
    return handle_page_image_request(state, "korvanel://localhost" + route, accept);
  }
  bool rgba_cached(int page, const std::string& variant) {
    return state.rgba_cache.lock()->contains(CacheKey{"ID", page, variant});
  }
  bool png_cached(int page, const std::string& variant) {
    return state.page_cache.lock()->contains(CacheKey{"ID", page, variant});
  }
  AppState state;
  std::shared_ptr<test::RecordingAppHandle> app = std::make_shared<test::RecordingAppHandle>();
};

uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

TEST_F(ProtocolTest, RgbaPageBodyAndCaching) {
  auto r = get("/rgba/page/ID/0.png");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.at(0), (std::pair<std::string, std::string>{"Content-Type", "application/x-mupdf-rgba"}));
  EXPECT_EQ(r.headers.at(1), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
  ASSERT_EQ(r.body->size(), 17449360u);
  EXPECT_EQ(std::memcmp(r.body->data(), "MPXR", 4), 0);
  EXPECT_EQ(le32(*r.body, 4), 1836u);
  EXPECT_EQ(le32(*r.body, 8), 2376u);
  EXPECT_EQ(le32(*r.body, 12), 7344u);
  EXPECT_TRUE(rgba_cached(0, "rgba_3.000"));

  // A zoom that formats to the same variant is answered from the cache with the zoom-3 image.
  auto again = get("/rgba/page/ID/0.png?zoom=3.0002");
  EXPECT_EQ(*again.body, *r.body);
}

TEST_F(ProtocolTest, QueryParsing) {
  EXPECT_EQ(get("/rgba/page/ID/1.png?zoom=abc").status, 200);
  EXPECT_TRUE(rgba_cached(1, "rgba_3.000"));
  EXPECT_EQ(get("/rgba/page/ID/1.png?zoom=1&zoom=2").status, 200);
  EXPECT_TRUE(rgba_cached(1, "rgba_2.000"));
  EXPECT_EQ(get("/rgba/page/ID/1.png?zoom=+1&other=5&novalue").status, 200);
  EXPECT_TRUE(rgba_cached(1, "rgba_1.000"));

  ASSERT_EQ(get("/tile/ID/0?x=10.4").status, 200);
  EXPECT_TRUE(png_cached(0, "tile_10_0_200_150_6.0"));
  std::size_t before = state.page_cache.lock()->size();
  ASSERT_EQ(get("/tile/ID/0?x=10.2").status, 200);
  EXPECT_EQ(state.page_cache.lock()->size(), before);  // same entry

  auto tile = get("/rgba/tile/ID/0.png?x=0&y=0&w=200&h=150&zoom=6");
  ASSERT_EQ(tile.status, 200);
  EXPECT_EQ(le32(*tile.body, 4), 1200u);
  EXPECT_EQ(le32(*tile.body, 8), 900u);
  EXPECT_TRUE(rgba_cached(0, "rgba_tile_0_0_200_150_6.0"));
}

TEST_F(ProtocolTest, StatusRules) {
  struct Case {
    const char* route;
    int status;
  } cases[] = {
      {"/rgba/page/ID/5.png", 404},        {"/rgba/page/ID/-1.png", 404},       {"/page/ID/5", 404},
      {"/rgba/page/ID/0.png?zoom=100", 413}, {"/page/ID/0?zoom=100", 404},      {"/rgba/page/ID/0.png?zoom=0", 413},
      {"/rgba/page/ID/0.png?zoom=1e50", 413}, {"/rgba/page/ID/0.png?zoom=NaN", 413}, {"/rgba/page/ID/3.png.png?zoom=0.5", 200},
      {"/rgba/page/ID/3.pdf", 404},        {"/rgba/page/ID", 404},              {"/image/ID/0", 404},
      {"/rgba/page/other/0.png", 404},     {"/page/other/0", 404},              {"/tile/other/0", 404},
      {"/rgba/tile/other/0.png", 404},     {"/page/ID/99999999999", 404},       {"/", 404},
      {"/rgba/tile/ID/0.png?w=1e9", 413},  {"/page/ID/0?zoom=0.5", 200},
      // 100 x 100 pixels of a tile whose extent in points is past every integer type.
      {"/tile/ID/0?w=1e30&h=1e30&zoom=1e-28", 200}, {"/rgba/tile/ID/0.png?w=1e30&h=1e30&zoom=1e-28", 200},
  };
  for (const auto& c : cases) {
    auto r = get(c.route);
    EXPECT_EQ(r.status, c.status) << c.route;
    if (r.status != 200) {
      EXPECT_TRUE(r.body->empty()) << c.route;
    }
  }
  EXPECT_EQ(handle_page_image_request(state, "/page/ID/0?zoom=0.5").status, 200);  // a bare path
  EXPECT_EQ(handle_page_image_request(state, "garbage").status, 404);
}

TEST_F(ProtocolTest, PngPageIsAPngFile) {
  auto r = get("/page/ID/0?zoom=0.5");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.at(0).second, "image/png");
  ASSERT_GT(r.body->size(), 8u);
  EXPECT_EQ(std::memcmp(r.body->data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_TRUE(png_cached(0, "0.50"));
}

TEST_F(ProtocolTest, PoisonedLocks) {
  state.rgba_cache.mark_poisoned();
  EXPECT_EQ(get("/rgba/page/ID/0.png?zoom=0.5").status, 200);  // renders without the cache
  state.documents.mark_poisoned();
  EXPECT_EQ(get("/rgba/page/ID/0.png?zoom=0.5").status, 404);
}

TEST_F(ProtocolTest, PrefetchAndInvalidate) {
  prefetch_pages(state, "ID", {-1, 1, 5}, 3.0f);
  EXPECT_EQ(state.rgba_cache.lock()->size(), 1u);
  EXPECT_TRUE(rgba_cached(1, "rgba_3.000"));
  prefetch_pages(state, "ID", {1}, 3.0004f);  // same variant: nothing new
  EXPECT_EQ(state.rgba_cache.lock()->size(), 1u);
  prefetch_pages(state, "unknown", {0}, 3.0f);
  EXPECT_EQ(state.rgba_cache.lock()->size(), 1u);

  ASSERT_EQ(get("/rgba/tile/ID/0.png").status, 200);
  ASSERT_EQ(get("/page/ID/0?zoom=0.5").status, 200);
  ASSERT_EQ(open_file(state, app, "other", test::fixture("letter.pdf")).value().page_count, 5);
  ASSERT_EQ(get("/rgba/page/other/0.png?zoom=0.5").status, 200);

  invalidate_pdf_cache(state, "ID");
  auto keys = state.rgba_cache.lock()->keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].doc_id, "other");
  EXPECT_TRUE(png_cached(0, "0.50"));
}

const char* content_type(const ProtocolResponse& r) {
  for (const auto& [k, v] : r.headers)
    if (k == "Content-Type") return v.c_str();
  return "";
}

// Page 0 of the letter fixture has a red rectangle; page 2 is black on white.
TEST_F(ProtocolTest, GreyPageOnlyWhenAskedForAndExact) {
  const char* both = "application/x-korvanel-grey, application/x-mupdf-rgba";
  auto grey = get("/rgba/page/ID/2.png?zoom=0.91", both);
  ASSERT_EQ(grey.status, 200);
  EXPECT_STREQ(content_type(grey), kGreyContentType);
  EXPECT_EQ(grey.headers.at(1), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
  // The cache keeps the RGBA body under the usual key; the grey body is made from it.
  ASSERT_TRUE(rgba_cached(2, "rgba_0.910"));
  auto rgba = get("/rgba/page/ID/2.png?zoom=0.91");
  EXPECT_STREQ(content_type(rgba), "application/x-mupdf-rgba");
  const Bytes& g = *grey.body;
  const Bytes& c = *rgba.body;
  const uint32_t w = le32(c, 4), h = le32(c, 8), stride = le32(c, 12);
  ASSERT_EQ(std::memcmp(g.data(), "MPXG", 4), 0);
  ASSERT_EQ(le32(g, 4), w);
  ASSERT_EQ(le32(g, 8), h);
  const uint32_t gs = le32(g, 12);
  ASSERT_EQ(gs % 4, 0u);
  ASSERT_EQ(g.size(), 16 + std::size_t(gs) * h);
  std::size_t mismatches = 0, dark = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* px = &c[16 + y * stride + x * 4];
      uint8_t v = g[16 + y * gs + x];
      mismatches += px[0] != v || px[1] != v || px[2] != v || px[3] != 255;
      dark += v < 128;
    }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(dark, 100u);  // the page's text is there

  // A page with colour, the zoom-3 route asked without the grey type, and tiles stay RGBA.
  EXPECT_STREQ(content_type(get("/rgba/page/ID/0.png?zoom=0.91", both)), "application/x-mupdf-rgba");
  EXPECT_STREQ(content_type(get("/rgba/page/ID/2.png?zoom=3", "application/x-mupdf-rgba")), "application/x-mupdf-rgba");
  EXPECT_STREQ(content_type(get("/rgba/tile/ID/2.png?zoom=1", both)), "application/x-mupdf-rgba");
  // A cache hit is answered grey too.
  EXPECT_EQ(*get("/rgba/page/ID/2.png?zoom=0.91", both).body, g);
}

Bytes rgba_body(uint32_t width, uint32_t height, uint32_t stride, const std::vector<uint8_t>& pixels) {
  Bytes b(16);
  write_rgba_header(b.data(), width, height, stride);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST(GreyBody, ExactOrNothing) {
  // 5 x 2, rows padded to 24 bytes: the grey rows are 8 wide, padded with their last pixel.
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      uint8_t v = uint8_t(y * 100 + x * 10);
      px.insert(px.end(), {v, v, v, 255});
    }
    px.insert(px.end(), {9, 8, 7, 6});  // row padding: not a pixel
  }
  auto g = grey_body_from_rgba(rgba_body(5, 2, 24, px));
  ASSERT_TRUE(g);
  EXPECT_EQ(std::memcmp(g->data(), "MPXG", 4), 0);
  EXPECT_EQ((std::vector<uint32_t>{le32(*g, 4), le32(*g, 8), le32(*g, 12)}), (std::vector<uint32_t>{5, 2, 8}));
  EXPECT_EQ(Bytes(g->begin() + 16, g->end()),
            (Bytes{0, 10, 20, 30, 40, 40, 40, 40, 100, 110, 120, 130, 140, 140, 140, 140}));

  // Any pixel off grey or not opaque, the last one included, and malformed bodies give nothing.
  struct Case {
    const char* what;
    std::size_t at;
    uint8_t value;
  };
  for (const Case& c : {Case{"red off", 0, 1}, Case{"green off", 1, 1}, Case{"blue off", 2, 1},
                        Case{"translucent", 3, 254}, Case{"last pixel's blue", 24 + 16 + 2, 0}}) {
    auto bad = px;
    bad[c.at] = c.value;
    EXPECT_FALSE(grey_body_from_rgba(rgba_body(5, 2, 24, bad))) << c.what;
  }
  EXPECT_FALSE(grey_body_from_rgba(rgba_body(5, 2, 24, std::vector<uint8_t>(px.begin(), px.end() - 1))));
  EXPECT_FALSE(grey_body_from_rgba(rgba_body(5, 2, 16, px)));  // stride below width * 4
  EXPECT_FALSE(grey_body_from_rgba(rgba_body(0, 2, 24, px)));
  Bytes wrong_magic = rgba_body(5, 2, 24, px);
  wrong_magic[3] = 'G';
  EXPECT_FALSE(grey_body_from_rgba(wrong_magic));
  EXPECT_FALSE(grey_body_from_rgba(Bytes(8, 0)));
}

TEST(GreyBody, AcceptHeader) {
  struct Case {
    const char* accept;
    bool grey;
  };
  for (const Case& c : {Case{"application/x-korvanel-grey, application/x-mupdf-rgba", true},
                        Case{"application/x-mupdf-rgba,Application/X-Korvanel-Grey;q=0.9", true},
                        Case{" application/x-korvanel-grey ", true}, Case{"application/x-mupdf-rgba", false},
                        Case{"", false}, Case{"*/*", false}, Case{"application/x-korvanel-greyish", false}})
    EXPECT_EQ(accepts_grey(c.accept), c.grey) << c.accept;
}

// Unpacks a runs body back into tight RGBA rows; empty when a token is empty or overruns.
Bytes unpack_runs(const Bytes& runs) {
  const uint64_t count = uint64_t(le32(runs, 4)) * le32(runs, 8);
  Bytes out;
  std::size_t at = 16;
  while (out.size() < count * 4 && at + 4 <= runs.size()) {
    const uint32_t token = le32(runs, at);
    const uint64_t n = token & 0x7fffffffu;
    at += 4;
    const std::size_t bytes = token & 0x80000000u ? 4 : n * 4;
    if (n == 0 || out.size() + n * 4 > count * 4 || at + bytes > runs.size()) return {};
    for (uint64_t i = 0; i < (token & 0x80000000u ? n : 1); ++i) out.insert(out.end(), &runs[at], &runs[at] + bytes);
    at += bytes;
  }
  return at == runs.size() ? out : Bytes{};
}

TEST(RunsBody, RunsAcrossRowsAndShortRunsAsLiterals) {
  const std::vector<uint8_t> w{255, 255, 255, 255}, r{255, 0, 0, 255}, g{0, 128, 0, 255};
  // 5 x 3, rows padded to 24 bytes: five white, then two white (a run of 7 across the row's end),
  // red, red, green (a pair goes among the literals), then green and four white.
  const std::vector<std::vector<std::vector<uint8_t>>> rows = {{w, w, w, w, w}, {w, w, r, r, g}, {g, w, w, w, w}};
  std::vector<uint8_t> px;
  for (const auto& row : rows) {
    for (const auto& p : row) px.insert(px.end(), p.begin(), p.end());
    px.insert(px.end(), {9, 8, 7, 6});  // row padding: not a pixel
  }
  auto runs = runs_body_from_rgba(rgba_body(5, 3, 24, px));
  ASSERT_TRUE(runs);
  EXPECT_EQ(std::memcmp(runs->data(), "MPXE", 4), 0);
  EXPECT_EQ((std::vector<uint32_t>{le32(*runs, 4), le32(*runs, 8), le32(*runs, 12)}), (std::vector<uint32_t>{5, 3, 20}));
  Bytes expected;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(v >> (8 * i)));
  };
  auto pixel = [&](const std::vector<uint8_t>& p) { expected.insert(expected.end(), p.begin(), p.end()); };
  word(0x80000000u | 7), pixel(w);
  word(4), pixel(r), pixel(r), pixel(g), pixel(g);
  word(0x80000000u | 4), pixel(w);
  EXPECT_EQ(Bytes(runs->begin() + 16, runs->end()), expected);
  // Capped, the same body comes only when it fits.
  EXPECT_TRUE(runs_body_from_rgba(rgba_body(5, 3, 24, px), runs->size()));
  EXPECT_FALSE(runs_body_from_rgba(rgba_body(5, 3, 24, px), runs->size() - 1));
}

TEST(RunsBody, NothingWhenNotSmallerOrMalformed) {
  // Every pixel differs from the next: the runs body would be the larger.
  std::vector<uint8_t> px;
  for (uint8_t i = 0; i < 16; ++i) px.insert(px.end(), {i, uint8_t(i + 1), 0, 255});
  EXPECT_FALSE(runs_body_from_rgba(rgba_body(4, 4, 16, px)));
  EXPECT_FALSE(runs_body_from_rgba(rgba_body(4, 4, 12, px)));  // stride below width * 4
  EXPECT_FALSE(runs_body_from_rgba(rgba_body(4, 5, 16, px)));  // a row missing
  EXPECT_FALSE(runs_body_from_rgba(rgba_body(0, 4, 16, px)));
  Bytes wrong_magic = rgba_body(4, 4, 16, px);
  wrong_magic[3] = 'E';
  EXPECT_FALSE(runs_body_from_rgba(wrong_magic));
}

// Page 0 of the letter fixture has colour, page 2 none: the grey body wins where it stands for
// the page, the runs body unpacks to the RGBA body's pixels exactly, and only whole pages go so.
TEST_F(ProtocolTest, RunsBodyOnlyWhenAskedForAndExact) {
  const char* all = "application/x-korvanel-grey, application/x-korvanel-rgba-runs, application/x-mupdf-rgba";
  auto runs = get("/rgba/page/ID/0.png?zoom=0.91", all);
  ASSERT_EQ(runs.status, 200);
  EXPECT_STREQ(content_type(runs), kRunsContentType);
  EXPECT_EQ(runs.headers.at(1), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
  ASSERT_TRUE(rgba_cached(0, "rgba_0.910"));
  auto rgba = get("/rgba/page/ID/0.png?zoom=0.91");
  ASSERT_STREQ(content_type(rgba), "application/x-mupdf-rgba");
  const Bytes& c = *rgba.body;
  EXPECT_EQ(le32(*runs.body, 4), le32(c, 4));
  EXPECT_EQ(le32(*runs.body, 8), le32(c, 8));
  EXPECT_EQ(unpack_runs(*runs.body), Bytes(c.begin() + 16, c.end()));
  EXPECT_LT(runs.body->size(), c.size() / 8);  // mostly white paper

  EXPECT_STREQ(content_type(get("/rgba/page/ID/2.png?zoom=0.91", all)), kGreyContentType);
  EXPECT_STREQ(content_type(get("/rgba/page/ID/0.png?zoom=0.91", kRunsContentType)), kRunsContentType);
  EXPECT_STREQ(content_type(get("/rgba/page/ID/0.png?zoom=0.91", "application/x-korvanel-grey")), "application/x-mupdf-rgba");
  EXPECT_STREQ(content_type(get("/rgba/tile/ID/0.png?zoom=1", all)), "application/x-mupdf-rgba");
  // A cache hit is answered as runs too.
  EXPECT_EQ(*get("/rgba/page/ID/0.png?zoom=0.91", all).body, *runs.body);
}

TEST(PackRgbaBody, HeaderThenPixelsUnchanged) {
  RgbaPixmap p{{1, 2, 3, 255, 4, 5, 6, 255}, 2, 1, 8};
  Bytes b = pack_rgba_body(p);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(le32(b, 0), 1381519437u);
  EXPECT_EQ(le32(b, 4), 2u);
  EXPECT_EQ(le32(b, 8), 1u);
  EXPECT_EQ(le32(b, 12), 8u);
  EXPECT_EQ(Bytes(b.begin() + 16, b.end()), p.data);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A render of an image already under way (as a worker's prefetch is) is waited for: the request
// takes that render's outcome instead of rendering the image a second time, and renders it itself
// only when the running one rendered nothing.
TEST_F(ProtocolTest, ARequestWaitsForTheRenderUnderWay) {
  // A stand-in image no render would give: whoever answers with it took the running render's.
  const auto marker = std::make_shared<const Bytes>(Bytes{'M', 'P', 'X', 'R', 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0,
                                                          9, 9, 9, 255});
  struct Case {
    std::string route;
    CacheKey key;
    RenderOutcome outcome;  // what the running render ends with
    int status;
    bool marker_answer;
  };
  const std::vector<Case> cases = {
      {"/rgba/page/ID/0.png", {"ID", 0, "rgba_3.000"}, {marker, {}}, 200, true},
      {"/page/ID/1.png?zoom=0.15", {"ID", 1, "0.15"}, {marker, {}}, 200, true},
      {"/rgba/page/ID/2.png", {"ID", 2, "rgba_3.000"}, {nullptr, "PDF operation failed: tile too large"}, 413, false},
      {"/rgba/tile/ID/2.png", {"ID", 2, "rgba_tile_0_0_200_150_6.0"}, {nullptr, "PDF operation failed: x"}, 404, false},
      // Nothing rendered (its document was gone then): the request renders the page itself.
      {"/rgba/page/ID/3.png", {"ID", 3, "rgba_3.000"}, {}, 200, false},
  };
  for (const auto& c : cases) {
    auto joined = state.render_flights.lead_or_wait(c.key);
    auto lead = std::get_if<RenderFlights::Lead>(&joined);
    ASSERT_TRUE(lead) << c.route;
    std::atomic<bool> answered{false};
    ProtocolResponse r;
    std::thread request([&] {
      r = get(c.route);
      answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(answered) << c.route << ": answered before the running render ended";
    lead->finish(c.outcome);
    request.join();
    EXPECT_EQ(r.status, c.status) << c.route;
    EXPECT_EQ(r.body == marker, c.marker_answer) << c.route;
    if (c.status == 200 && !c.marker_answer) EXPECT_GT(r.body->size(), marker->size()) << c.route;
  }
}

// prefetch_pages and prefetch_thumbnails wait for a render of the same image under way instead of
// rendering it again; the image it gives stays the cached one.
TEST_F(ProtocolTest, PrefetchWaitsForTheRenderUnderWay) {
  const auto marker = std::make_shared<const Bytes>(Bytes{1, 2, 3});
  struct Case {
    CacheKey key;
    std::function<void()> prefetch;
    Guarded<ImageCache>* cache;
  };
  const std::vector<Case> cases = {
      {{"ID", 1, "rgba_3.000"}, [&] { prefetch_pages(state, "ID", {1}, 3.0f); }, &state.rgba_cache},
      {{"ID", 1, "0.15"}, [&] { prefetch_thumbnails(state, "ID", {1}, 0.15f); }, &state.page_cache},
  };
  for (const auto& c : cases) {
    auto joined = state.render_flights.lead_or_wait(c.key);
    auto lead = std::get_if<RenderFlights::Lead>(&joined);
    ASSERT_TRUE(lead);
    std::thread prefetch(c.prefetch);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.cache->lock()->put(c.key, marker);
    lead->finish(RenderOutcome{marker, {}});
    prefetch.join();
    const SharedBytes* held = c.cache->lock()->peek(c.key);
    ASSERT_TRUE(held) << c.key.variant;
    EXPECT_EQ(*held, marker) << c.key.variant << ": rendered again";
  }
}

// The thumbnails are warmed into the PNG cache under the key the page list's image route asks
// for, so the handler answers that route from the cache; bad pages are skipped.
TEST_F(ProtocolTest, PrefetchThumbnailsFillsThePngCache) {
  prefetch_thumbnails(state, "ID", {-1, 0, 5}, 0.15f);
  EXPECT_TRUE(png_cached(0, "0.15"));
  EXPECT_FALSE(png_cached(5, "0.15"));
  EXPECT_FALSE(png_cached(-1, "0.15"));
  const SharedBytes warmed = *state.page_cache.lock()->peek(CacheKey{"ID", 0, "0.15"});
  auto r = get("/page/ID/0.png?zoom=0.15");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, warmed);
  prefetch_thumbnails(state, "nope", {0}, 0.15f);  // an unknown document: nothing, no error
}

// Scrolling the page list of a plan set warms every sheet's small image once: all of them stay,
// so scrolling back is answered from the cache instead of drawing them again.
TEST(PageListImages, EverySheetOfALargeSetStaysCached) {
  AppState state;
  auto app = std::make_shared<test::RecordingAppHandle>();
  ASSERT_EQ(open_file(state, app, "set", test::fixture("sheet_set_500.pdf")).value().page_count, 500);
  std::vector<int32_t> pages(500);
  for (int32_t i = 0; i < 500; i++) pages[i] = i;
  prefetch_thumbnails(state, "set", pages, 0.15f);
  auto cache = state.page_cache.lock();
  for (int32_t page : {0, 1, 250, 499}) EXPECT_TRUE(cache->contains(CacheKey{"set", page, "0.15"})) << page;
}

}  // namespace
}  // namespace kv
