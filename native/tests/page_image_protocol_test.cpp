#include <gtest/gtest.h>

#include <cstring>

#include "pdf/doc_state.h"
#include "pdf/page_commands.h"
#include "protocol/page_image_protocol.h"
#include "test_support.h"

namespace kv {
namespace {

// A registered 5-page letter document under the id "ID".
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(open_file(state, app, "ID", test::fixture("letter.pdf")).value().page_count, 5); }
  ProtocolResponse get(const std::string& route) { return handle_page_image_request(state, "korvanel://localhost" + route); }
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
