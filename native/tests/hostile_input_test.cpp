// Hostile input through the commands: nesting that would exhaust the stack, outlines too deep for
// MuPDF, paths that are not regular files. Each gets a clear error and the process goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_bytes.h"
#include "project_fixtures.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string error_text(const Answer& a) { return a.ok ? "<ok> " + a.json : Json::parse(a.json).get<std::string>(); }

TEST(HostileInput, DeepNestingIsRefusedByEveryReader) {
  test::ProjectScene s;
  const std::string deep = nested(100000);
  const std::string deep_project = R"({"version":"1.0","project":{"deep":)" + deep + "}}";
  const std::string markup_start = R"({"id":"a","type":"area","paths":[],"pageId":"d:0","properties":{"x":)";
  const std::string limit = "recursion limit exceeded: JSON nested deeper than 128 levels";
  struct Case {
    const char* command;
    std::string args;
    std::string error_start;
  } cases[] = {
      {"get_setting", R"({"key":)" + deep + R"(,"x":1})", "invalid args for command `get_setting`: " + limit},
      {"markup_add", R"({"markup":)" + markup_start + deep + "}}}", "invalid args for command `markup_add`: " + limit},
      {"markup_update", R"({"pageId":"d:0","markupId":"a","markup":)" + markup_start + deep + "}}}",
       "invalid args for command `markup_update`: " + limit},
      {"markup_bulk_load", R"({"markups":{"d:0":[)" + markup_start + deep + "}}]}}",
       "invalid args for command `markup_bulk_load`: " + limit},
      {"save_project_bundle", Json{{"path", (s.tmp.path() / "p.kvn").string()}, {"data", deep_project}}.dump(),
       "Failed to parse project JSON: " + limit},
      {"save_project_file", Json{{"path", (s.tmp.path() / "p.json").string()}, {"data", deep_project}}.dump(),
       "Failed to parse project JSON for saving: " + limit},
  };
  for (const auto& c : cases) {
    std::string got = error_text(s.h.call(c.command, c.args));
    EXPECT_EQ(got, c.error_start) << c.command;
  }
  // 128 levels still pass.
  EXPECT_TRUE(s.h.call("markup_add", R"({"markup":)" + markup_start + nested(120) + "}}}").ok);

  // Stored projects: a directory bundle, a legacy file (the archive is in the bad-file table).
  fs::path bundle = s.tmp.path() / "bundle";
  fs::create_directories(bundle);
  test::write_bytes(bundle / "project.json", deep_project);
  fs::path legacy = s.tmp.path() / "legacy.json";
  test::write_bytes(legacy, deep_project);
  for (const auto& [command, path] : {std::pair{"load_project_bundle", bundle}, std::pair{"load_project_file", legacy}}) {
    Json answer = s.load(command, path);
    ASSERT_TRUE(answer.is_string()) << command;
    EXPECT_EQ(answer.get<std::string>(), "Failed to parse project JSON: " + limit) << command;
  }
}

// The command runs on a worker thread, whose stack is what a deep outline would exhaust.
TEST(HostileInput, OutlineTooDeepForMuPdfIsAnEmptyListAndCyclesEnd) {
  test::Harness h;
  for (const char* name : {"too_deep_outline.pdf", "cyclic_outline.pdf"})
    ASSERT_TRUE(h.call("open_file", dump_json(Json{{"id", name}, {"path", test::fixture(name)}})).ok) << name;
  EXPECT_EQ(h.call("get_pdf_outline", R"({"id":"too_deep_outline.pdf"})").json, "[]");
  Answer cyclic = h.call("get_pdf_outline", R"({"id":"cyclic_outline.pdf"})");
  ASSERT_TRUE(cyclic.ok);
  EXPECT_TRUE(Json::parse(cyclic.json).is_array());
}

}  // namespace
}  // namespace kv
