#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pdf/doc_state.h"
#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "core/base64.h"
#include "protocol/accept_header.h"
#include "protocol/first_image.h"
#include "protocol/runs_body.h"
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

// The same cases as the page canvas' own table: both sides must come to one cache key.
TEST(FirstImageZoom, AsThePageCanvasAsksIt) {
  const CanvasFit screen{1280, 800, 1};
  struct Case {
    PageBounds box;
    CanvasFit fit;
    std::optional<float> zoom;
  } cases[] = {
      {{0, 0, 612, 792}, screen, 0.91f},  // 800 / 792 * 0.9 = 0.909...
      {{0, 0, 612, 792}, {1280, 800, 2}, 1.819f},
      {{100, 100, 712, 892}, screen, 0.91f},  // only the box's size counts
      {{0, 0, 792, 612}, screen, 1.177f},
      {{0, 0, 2592, 1728}, screen, 0.417f},
      {{0, 0, 14400, 10187}, screen, 0.071f},
      {{0, 0, 595.276f, 841.89f}, screen, 0.856f},  // A4: from the numbers the answer writes
      {{0, 0, 612, 792}, {1280, 800, 0}, 0.91f},     // no pixel ratio counts as 1
      {{0, 0, 100, 100}, screen, 3.0f},              // never sharper than the zoom-3 image
      {{0, 0, 612, 792}, {0, 0, 1}, 3.0f},           // a canvas without a size yet
      {{0, 0, 0, 792}, screen, std::nullopt},
  };
  for (const auto& c : cases) {
    auto zoom = first_image_zoom(c.box, c.fit);
    ASSERT_EQ(zoom.has_value(), c.zoom.has_value()) << c.box[2] << " x " << c.box[3];
    if (zoom) EXPECT_EQ(rgba_page_variant(*zoom), rgba_page_variant(*c.zoom)) << c.box[2] << " x " << c.box[3] << " at dpr " << c.fit.dpr;
  }
}

// Asked for with the canvas on screen, the open answers page 0's first image too, in a type the
// canvas accepts: the body the page-image route answers for the same URL and that type (from the
// cache, drawn once), so the canvas can show it without asking. A bad ask opens nothing.
TEST(OpenFile, AnswersTheFirstImageForTheCanvasOnScreen) {
  test::Harness h;
  const std::string grey = "application/x-korvanel-grey, application/x-korvanel-rgba-runs, application/x-mupdf-rgba";
  const std::string refused = "expected finite numbers width, height and dpr and the text accept";
  struct Case {
    const char* fixture;
    std::string ask;    // the value of "firstImage"
    std::string zoom;   // the first image's; the whole answer without one
    std::string error;  // the argument error, if any
  } cases[] = {
      {"letter.pdf", R"({"width":1280,"height":800,"dpr":1,"accept":")" + grey + R"("})", "0.91", ""},
      {"letter.pdf", R"({"width":1280,"height":800,"dpr":2,"accept":"application/x-korvanel-rgba-runs"})", "1.819", ""},
      {"rotated.pdf", R"({"width":1280,"height":800,"dpr":1,"accept":")" + grey + R"("})", "1.177", ""},
      {"letter.pdf", "null", "5", ""},  // as without the key
      {"letter.pdf", R"({"width":1280,"height":800,"dpr":1})", "", refused},
      {"letter.pdf", R"({"width":"1280","height":800,"dpr":1,"accept":""})", "", refused},
      {"letter.pdf", "[1280,800,1]", "", refused},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "fit" + std::to_string(n++);
    const std::string text = R"({"id":")" + id + R"(","path":)" + dump_json(Json(test::fixture(c.fixture))) +
                             R"(,"firstImage":)" + c.ask + "}";
    auto answer = h.call("open_file", text);
    if (!c.error.empty()) {
      EXPECT_EQ(answer.json, "\"invalid args `firstImage` for command `open_file`: " + c.error + "\"") << c.ask;
      EXPECT_EQ(h.state.documents.read()->count(id), 0u) << c.ask;
      continue;
    }
    if (c.ask == "null") {
      EXPECT_EQ(answer.json, c.zoom);
      continue;
    }
    Json got = Json::parse(answer.json);
    ASSERT_TRUE(got.is_object() && got.contains("first_image")) << answer.json;
    EXPECT_TRUE(got["first_page_box"].is_array()) << c.ask;
    auto accept = Json::parse(c.ask)["accept"].get<std::string>();
    auto route = handle_page_image_request(h.state, "/rgba/page/" + id + "/0.png?zoom=" + c.zoom, accept);
    ASSERT_EQ(route.status, 200);
    EXPECT_TRUE(h.state.rgba_cache.lock()->contains(CacheKey{id, 0, rgba_page_variant(std::stof(c.zoom))})) << c.ask;
    const Json& image = got["first_image"];
    if (image.is_null()) continue;  // drawn too slowly on a busy machine: the route answers it
    ASSERT_TRUE(image.is_object()) << answer.json.substr(0, 200);
    EXPECT_EQ(image["zoom"].dump(), c.zoom);
    const std::string type = image["type"];
    EXPECT_TRUE(accepts_type(accept, type)) << type;
    auto same = handle_page_image_request(h.state, "/rgba/page/" + id + "/0.png?zoom=" + c.zoom, type);
    auto body = base64_decode(image["body"].get<std::string>());
    ASSERT_TRUE(body) << c.ask;
    EXPECT_TRUE(*body == std::string(same.body->begin(), same.body->end())) << c.ask;
    EXPECT_EQ(same.headers[0].second, type);
  }
}

// The open waits for its first image only briefly, and sends none too large to travel well as
// text: the canvas then asks for it, and finds the render under way or its image cached.
TEST(FirstImage, SentOnlyWhenDrawnInTimeAndSmall) {
  test::Harness h;
  const std::string accept = "application/x-korvanel-grey, application/x-korvanel-rgba-runs, application/x-mupdf-rgba";
  struct Case {
    const char* fixture;
    float zoom;
    std::chrono::milliseconds wait;
    bool sent;
  } cases[] = {
      {"letter.pdf", 0.91f, std::chrono::seconds(60), true},          // runs of mostly white paper
      {"rotated.pdf", 1.177f, std::chrono::seconds(60), true},        // too large grey, sent as runs
      {"dense_sheet.pdf", 0.417f, std::chrono::seconds(60), false},  // grey, 1081 x 721 bytes, or runs
      {"dense_sheet.pdf", 0.3f, std::chrono::milliseconds(0), false},  // still being drawn
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "w" + std::to_string(n++);
    ASSERT_TRUE(open_file(h.state, h.app, id, test::fixture(c.fixture)));
    Json image = first_image_json(h.state, h.runtime, id, c.zoom, accept, c.wait);
    EXPECT_EQ(image.is_object(), c.sent) << c.fixture << " at " << c.zoom;
    if (c.sent) EXPECT_EQ(image["type"], kRunsContentType) << c.fixture;
    auto route = handle_page_image_request(h.state, "/rgba/page/" + id + "/0.png?zoom=" + std::to_string(c.zoom), accept);
    EXPECT_EQ(route.status, 200) << c.fixture;
    if (!c.sent) EXPECT_GT(route.body->size(), c.wait.count() ? kMaxGivenBody : 0u) << c.fixture;
  }
  h.runtime.wait_idle();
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
