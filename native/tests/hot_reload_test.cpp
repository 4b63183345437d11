#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "pdf/doc_state.h"
#include "pdf/document_lookup.h"
#include "pdf/page_commands.h"
#include "protocol/page_image_protocol.h"
#include "test_support.h"
#include "watch/file_watcher.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

using namespace std::chrono_literals;

std::size_t entries_in(const char* folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename() != "." ? 1 : 0;
  return n;
}

// The entries of `folder` once back to `want`, or as they stand after 5 s: threads the test did
// not start (the render pool's, starting up) may open and close files at any moment.
std::size_t entries_back_to(const char* folder, std::size_t want) {
  std::size_t n = entries_in(folder);
  for (auto end = std::chrono::steady_clock::now() + 5s; n != want && std::chrono::steady_clock::now() < end; n = entries_in(folder))
    std::this_thread::sleep_for(10ms);
  return n;
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rewrites the file in place in small write() calls, as a slow writer would.
void rewrite_in_place(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  for (std::size_t off = 0; off < bytes.size(); off += 4096) {
    out.write(bytes.data() + off, static_cast<std::streamsize>(std::min<std::size_t>(4096, bytes.size() - off)));
    out.flush();
  }
}

void replace_by_rename(const fs::path& p, const std::string& bytes) {
  fs::path tmp = p.parent_path() / ".plan.pdf.tmp";
  std::ofstream(tmp, std::ios::binary) << bytes;
  fs::rename(tmp, p);
}

std::size_t changes(test::RecordingAppHandle& app) {
  std::size_t n = 0;
  for (const auto& [name, payload] : app.events()) n += name == "pdf-file-changed" ? 1 : 0;
  return n;
}

// Waits until `want` events arrived, then a little longer to see that no more come.
std::size_t settle(test::RecordingAppHandle& app, std::size_t want) {
  for (int i = 0; i < 200 && changes(app) < want; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(300ms);
  return changes(app);
}

Json dimensions(AppState& state, const std::string& id) {
  auto b = get_page_dimensions(state, id, 0);
  return b ? Json{json_f32((*b)[2]), json_f32((*b)[3])} : Json();
}

TEST(HotReload, EachSaveGivesOneEventAndTheNewContent) {
  test::TempDir dir;
  fs::path plan = dir.path() / "plan.pdf";
  std::string letter = bytes_of(test::fixture("letter.pdf"));
  std::string small = bytes_of(test::fixture("many_pages.pdf"));
  std::ofstream(plan, std::ios::binary) << letter;
  AppState state;
  auto app = std::make_shared<test::RecordingAppHandle>();
  ASSERT_TRUE(open_file(state, app, "d1", plan.string()));
  ASSERT_EQ(handle_page_image_request(state, "korvanel://localhost/rgba/page/d1/0.png?zoom=1").status, 200);
  EXPECT_EQ(dimensions(state, "d1"), Json({612, 792}));

  struct Step {
    const char* how;
    std::function<void()> save;
    Json size;
  };
  const Step steps[] = {
      {"in place", [&] { rewrite_in_place(plan, small); }, Json({200, 200})},
      {"by rename", [&] { replace_by_rename(plan, letter); }, Json({612, 792})},
      {"in place again", [&] { rewrite_in_place(plan, small); }, Json({200, 200})},
  };
  std::size_t expected = 0;
  for (const auto& step : steps) {
    step.save();
    EXPECT_EQ(settle(*app, ++expected), expected) << step.how;
    EXPECT_EQ(dimensions(state, "d1"), step.size) << step.how;
    auto img = handle_page_image_request(state, "korvanel://localhost/rgba/page/d1/0.png?zoom=1");
    ASSERT_EQ(img.status, 200);
    uint32_t width = (*img.body)[4] | ((*img.body)[5] << 8);
    EXPECT_EQ(Json(width), step.size[0]) << step.how << ": the render shows the new file";
  }

  // Other files of the folder, and a file that no longer opens, send nothing.
  std::ofstream(dir.path() / "other.pdf") << "x";
  rewrite_in_place(plan, "not a pdf");
  EXPECT_EQ(settle(*app, expected), expected);
  EXPECT_EQ(dimensions(state, "d1"), Json({200, 200}));
}

TEST(HotReload, OneWatcherForAllDocumentsAndNoLeaksOnReopen) {
  test::TempDir dir;
  std::string letter = bytes_of(test::fixture("letter.pdf"));
  for (const char* name : {"a.pdf", "b.pdf"}) std::ofstream(dir.path() / name, std::ios::binary) << letter;
  AppState state;
  auto app = std::make_shared<test::RecordingAppHandle>();
  ASSERT_TRUE(open_file(state, app, "a", (dir.path() / "a.pdf").string()));
  ASSERT_TRUE(open_file(state, app, "b", (dir.path() / "b.pdf").string()));
  const std::size_t threads = entries_in("/proc/self/task"), fds = entries_in("/proc/self/fd");
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(open_file(state, app, "a", (dir.path() / (i % 2 ? "a.pdf" : "b.pdf")).string()));
    rewrite_in_place(dir.path() / "b.pdf", letter);
    std::this_thread::sleep_for(30ms);
  }
  ASSERT_TRUE(open_file(state, app, "a", (dir.path() / "a.pdf").string()));
  EXPECT_EQ(entries_back_to("/proc/self/task", threads), threads);
  EXPECT_EQ(entries_back_to("/proc/self/fd", fds), fds);
  EXPECT_EQ(state.file_watcher->watched_count(), 2u);

  // The replaced watch is gone: saving b now reports b only, once.
  std::size_t before = changes(*app);
  rewrite_in_place(dir.path() / "b.pdf", letter);
  EXPECT_EQ(settle(*app, before + 1), before + 1);
  EXPECT_EQ(app->events().back().second, Json("b"));
  state.file_watcher->unwatch("b");
  rewrite_in_place(dir.path() / "b.pdf", letter);
  EXPECT_EQ(settle(*app, before + 1), before + 1);
}

// A project left lets go of its documents: the file handle, the watch and the cached images go;
// a command still drawing from one finishes with it, and documents of the other project stay.
TEST(HotReload, ClosedDocumentsLetGoOfTheirFilesWatchesAndImages) {
  test::TempDir dir;
  std::string letter = bytes_of(test::fixture("letter.pdf"));
  for (const char* name : {"left.pdf", "kept.pdf"}) std::ofstream(dir.path() / name, std::ios::binary) << letter;
  test::Harness h;
  auto open = [&](const std::string& id, const char* name) {
    return h.call("open_file", dump_json(Json{{"id", id}, {"path", (dir.path() / name).string()}}));
  };
  ASSERT_TRUE(open("kept", "kept.pdf").ok);
  const std::size_t fds = entries_in("/proc/self/fd");
  ASSERT_TRUE(open("left", "left.pdf").ok);
  ASSERT_TRUE(open("left2", "left.pdf").ok);
  for (const char* id : {"left", "kept"}) prefetch_pages(h.state, id, {0, 1}, 0.5f);
  auto cached = [&](const std::string& id) {
    std::size_t n = 0;
    for (const auto& key : h.state.rgba_cache.lock()->keys()) n += key.doc_id == id ? 1 : 0;
    return n;
  };
  ASSERT_EQ(cached("left"), 2u);
  auto found = shared_document(h.state, "left");  // a search still running on it
  ASSERT_TRUE(found);
  std::shared_ptr<MuPdfDoc> in_use = std::move(*found);

  struct Case {
    const char* args;
    std::string answer;
  } cases[] = {
      {R"({"ids":["left","left2","never-opened"]})", "null"},
      {R"({"ids":["left"]})", "null"},  // closed twice
      {R"({"ids":"left"})",
       R"("invalid args `ids` for command `close_documents`: invalid type: string \"left\", expected a sequence")"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.call("close_documents", c.args).json, c.answer) << c.args;

  for (const char* id : {"left", "left2"})
    EXPECT_EQ(h.value("get_page_dimensions", dump_json(Json{{"id", id}, {"pageIdx", 0}})), Json("Document not found: " + std::string(id)));
  EXPECT_EQ(h.value("get_page_dimensions", R"({"id":"kept","pageIdx":0})"), Json::parse("[0.0,0.0,612.0,792.0]"));
  EXPECT_EQ(cached("left"), 0u);
  EXPECT_EQ(cached("kept"), 2u);
  EXPECT_EQ(h.state.file_watcher->watched_count(), 1u);
  prefetch_pages(h.state, "left", {2}, 0.5f);  // a prefetch that comes late caches nothing
  EXPECT_EQ(cached("left"), 0u);

  // The running command still reads its handle; the file closes when it lets go.
  EXPECT_TRUE(in_use->get_page_bounds(0));
  in_use.reset();
  EXPECT_EQ(entries_back_to("/proc/self/fd", fds), fds);

  // A save of the left file reopens nothing and tells no one; the kept one still reports.
  const std::size_t before = changes(*h.app);
  rewrite_in_place(dir.path() / "left.pdf", letter);
  EXPECT_EQ(settle(*h.app, before), before);
  EXPECT_TRUE(h.state.documents.read()->count("left") == 0);
  rewrite_in_place(dir.path() / "kept.pdf", letter);
  EXPECT_EQ(settle(*h.app, before + 1), before + 1);
}

}  // namespace
}  // namespace kv
