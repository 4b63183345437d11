#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pdf/doc_state.h"
#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "protocol/page_image_protocol.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(OpenFile, ErrorsInOrderAndRegistryUnchanged) {
  test::Harness h;
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/no/such/file.pdf", "File not found: /no/such/file.pdf"},
      {std::string("/tmp/a\0b.pdf", 12), "Invalid path: nul byte found in provided data at position: 6"},
      {test::fixture("garbage.pdf"), "PDF operation failed: Failed to open document (error code: 2)"},
      {test::fixture("empty.pdf"), "PDF operation failed: Failed to open document (error code: 2)"},
      {test::fixture("encrypted.pdf"), "PDF operation failed: Failed to open document (error code: 2)"},
  };
  for (const auto& c : cases) {
    auto r = open_file(h.state, h.app, "d", c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().message(), c.error);
  }
  EXPECT_TRUE(h.state.documents.read()->empty());
}

TEST(OpenFile, ThroughTheDispatcherAnswersThePageCount) {
  test::Harness h;
  Json args = {{"id", "d1"}, {"path", test::fixture("letter.pdf")}};
  EXPECT_EQ(h.call("open_file", dump_json(args)).json, "5");
  EXPECT_EQ(h.call("get_page_dimensions", R"({"id":"d1","pageIdx":0})").json, "[0.0,0.0,612.0,792.0]");
  EXPECT_EQ(h.call("get_page_dimensions", R"({"id":"d1","pageIdx":9})").json,
            R"("PDF operation failed: Failed to get bounds for page 9")");
  EXPECT_EQ(h.call("get_page_image_bytes", R"({"id":"d1","pageNumber":0,"zoom":100})").json,
            R"("PDF operation failed: tile too large")");
  Json png = h.value("get_page_image_bytes", R"({"id":"d1","pageNumber":0,"zoom":0.25})");
  ASSERT_TRUE(png.is_array());
  EXPECT_EQ(png[0], 137);
  EXPECT_EQ(png[1], 80);
}


// Asked for, the first page's box comes with the answer, from the file opened by this call: the
// same id opened again with another file answers that file's box (a rotated sheet's turned box).
TEST(OpenFile, ThroughTheDispatcherAnswersTheFirstPageBoxWhenAsked) {
  test::Harness h;
  auto open = [&](const std::string& fixture, const char* extra) {
    return h.call("open_file", R"({"id":"d1","path":)" + dump_json(Json(test::fixture(fixture))) + extra + "}").json;
  };
  struct Case {
    std::string fixture;
    const char* extra;
    std::string answer;
  } cases[] = {
      {"letter.pdf", R"(,"withFirstPageBox":true)", R"({"page_count":5,"first_page_box":[0.0,0.0,612.0,792.0]})"},
      {"rotated.pdf", R"(,"withFirstPageBox":true)", R"({"page_count":1,"first_page_box":[0.0,0.0,792.0,612.0]})"},
      {"letter.pdf", R"(,"withFirstPageBox":false)", "5"},
      {"rotated.pdf", R"(,"withFirstPageBox":null)", "1"},
      {"letter.pdf", R"(,"withFirstPageBox":"yes")",
       R"("invalid args `withFirstPageBox` for command `open_file`: invalid type: string \"yes\", expected a boolean")"},
  };
  for (const auto& c : cases) EXPECT_EQ(open(c.fixture, c.extra), c.answer) << c.fixture << c.extra;
  // The refused call opened nothing: the rotated sheet stays.
  EXPECT_EQ(h.call("get_page_dimensions", R"({"id":"d1","pageIdx":0})").json, "[0.0,0.0,792.0,612.0]");
}
TEST(OpenFile, ThroughTheDispatcherPreparesTheFirstPageForItsImage) {
  test::Harness h;
  Json args = {{"id", "d1"}, {"path", test::fixture("many_pages.pdf")}};
  ASSERT_EQ(h.call("open_file", dump_json(args)).json, "40");
  h.runtime.wait_idle();
  auto doc = h.state.documents.read()->at("d1");
  auto cached = doc->with_bridge([](bridge_context*, bridge_document* d) -> AppResult<std::pair<int32_t, int32_t>> {
    return std::pair{mupdf_debug_cached_list_count(d), mupdf_debug_cached_list_page(d, 0)};
  });
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, (std::pair<int32_t, int32_t>{1, 0}));
}

TEST(OpenFile, ReplacingAnIdAndCanonicalPaths) {
  test::TempDir dir;
  fs::copy_file(test::fixture("letter.pdf"), dir.path() / "plan.pdf");
  fs::create_symlink(dir.path() / "plan.pdf", dir.path() / "link.pdf");
  AppState state;
  std::shared_ptr<test::RecordingAppHandle> app = std::make_shared<test::RecordingAppHandle>();

  ASSERT_EQ(open_file(state, app, "d", (dir.path() / "link.pdf").string()).value().page_count, 5);
  EXPECT_EQ(state.documents.read()->at("d")->path(), fs::canonical(dir.path() / "plan.pdf").string());

  ASSERT_EQ(open_file(state, app, "d", test::fixture("owner_locked.pdf")).value().page_count, 5);
  ASSERT_EQ(open_file(state, app, "d", test::fixture("many_pages.pdf")).value().page_count, 40);
  EXPECT_EQ(state.documents.read()->size(), 1u);
  EXPECT_EQ(state.documents.read()->at("d")->page_count(), 40);

  auto cwd = fs::current_path();
  fs::current_path(dir.path());
  auto rel = open_file(state, app, "r", "plan.pdf");
  fs::current_path(cwd);
  ASSERT_TRUE(rel);
  EXPECT_EQ(state.documents.read()->at("r")->path(), fs::canonical(dir.path() / "plan.pdf").string());
}

TEST(OpenFile, ModifyingThePdfSendsTheChangeEvent) {
  test::TempDir dir;
  fs::copy_file(test::fixture("letter.pdf"), dir.path() / "plan.pdf");
  AppState state;
  std::shared_ptr<test::RecordingAppHandle> app = std::make_shared<test::RecordingAppHandle>();
  ASSERT_TRUE(open_file(state, app, "doc-7", (dir.path() / "plan.pdf").string()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the watcher thread starts

  std::ofstream(dir.path() / "other.txt") << "not the plan";
  std::ofstream(dir.path() / "plan.pdf", std::ios::app) << "\n% appended";
  std::vector<std::pair<std::string, Json>> events;
  for (int i = 0; i < 100 && events.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    events = app->events();
  }
  ASSERT_FALSE(events.empty());
  for (const auto& [name, payload] : events) {
    EXPECT_EQ(name, "pdf-file-changed");
    EXPECT_EQ(payload, "doc-7");
  }
}

// A plan replaced by a new revision and opened again under its id (a project reopened, or its
// archive extracted anew) is drawn from the new file on every route, never from images cached
// for the old one.
TEST(OpenFile, ReopeningAnIdDrawsTheNewFileNotTheCachedImages) {
  test::TempDir dir;
  const fs::path plan = dir.path() / "plan.pdf";
  fs::copy_file(test::fixture("letter.pdf"), plan);
  AppState state;
  std::shared_ptr<test::RecordingAppHandle> app = std::make_shared<test::RecordingAppHandle>();
  const std::vector<std::string> routes = {"/rgba/page/d/0.png?zoom=1", "/page/d/0?zoom=1",
                                           "/rgba/tile/d/0.png?zoom=1&w=100&h=100", "/tile/d/0?zoom=1&w=100&h=100"};
  auto images = [&] {
    std::vector<Bytes> out;
    for (const auto& route : routes) out.push_back(*handle_page_image_request(state, "korvanel://localhost" + route).body);
    return out;
  };
  ASSERT_TRUE(open_file(state, app, "d", plan.string()));
  prefetch_pages(state, "d", {1}, 1.0f);
  const auto old_images = images();
  const Bytes old_page_1 = *handle_page_image_request(state, "korvanel://localhost/rgba/page/d/1.png?zoom=1").body;

  // The new revision goes in place the way a drawing program saves: a new file renamed over it.
  fs::copy_file(test::fixture("many_pages.pdf"), dir.path() / "new.pdf");
  fs::rename(dir.path() / "new.pdf", plan);
  ASSERT_TRUE(open_file(state, app, "d", plan.string()));
  const auto new_images = images();
  AppState fresh;
  ASSERT_TRUE(open_file(fresh, app, "d", plan.string()));
  for (std::size_t i = 0; i < routes.size(); ++i) {
    EXPECT_NE(new_images[i], old_images[i]) << routes[i];
    EXPECT_EQ(new_images[i], *handle_page_image_request(fresh, "korvanel://localhost" + routes[i]).body) << routes[i];
  }
  EXPECT_NE(*handle_page_image_request(state, "korvanel://localhost/rgba/page/d/1.png?zoom=1").body, old_page_1)
      << "a prefetched neighbour is dropped too";
}

}  // namespace
}  // namespace kv
