// PDFs whose structure lies: every command that walks the pages ends, with the real pages only.
#include <gtest/gtest.h>

#include "test_support.h"

namespace kv {
namespace {

std::string error_text(const Answer& a) { return a.ok ? "<ok> " + a.json : Json::parse(a.json).get<std::string>(); }

// The root claims two billion pages and lists itself among its kids; the tree holds two.
TEST(HostilePdf, APageCountTheTreeDoesNotHoldIsTheTreesOwn) {
  test::Harness h;
  Answer opened = h.call("open_file", dump_json(Json{{"id", "d"}, {"path", test::fixture("lying_count.pdf")}}));
  ASSERT_EQ(opened.json, "2");
  Answer found = h.call("search_document", R"({"id":"d","query":"real page"})");
  ASSERT_TRUE(found.ok) << found.json;
  Json pages = Json::parse(found.json);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1]["page_idx"], 1);
  EXPECT_EQ(h.value("extract_page_text", R"({"id":"d","pageIdx":1})").get<std::string>().find("Second real page"), 0u);
  EXPECT_EQ(error_text(h.call("get_page_dimensions", R"({"id":"d","pageIdx":2})")), "PDF operation failed: Failed to get bounds for page 2");
}

}  // namespace
}  // namespace kv
