#include <gtest/gtest.h>

#include "project/project_json.h"
#include "project/project_paths.h"
#include "file_bytes.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(ProjectPaths, ValidatePathSecurity) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "real");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  std::string base = fs::canonical(tmp.path()).string();
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {std::string("/tmp/a\0b.kvn", 12), false, "Invalid path: contains null bytes"},
      {"/tmp/x/../etc", false, "Invalid path: path traversal detected"},
      {"/tmp/plan..kvn", false, "Invalid path: path traversal detected"},
      {"relative/p.kvn", false, "Invalid path: must be absolute, got: relative/p.kvn"},
      {tmp.path().string() + "/link", true, base + "/real"},
      {tmp.path().string() + "/link/new.kvn", true, base + "/real/new.kvn"},
      {tmp.path().string() + "/link/new-folder/", true, base + "/real/new-folder"},
      {"/no-such-root-kv/deeper/p.kvn", true, "/no-such-root-kv/deeper/p.kvn"},
  };
  for (const auto& c : cases) {
    auto r = validate_path_security(c.in);
    ASSERT_EQ(r.has_value(), c.ok) << c.in;
    EXPECT_EQ(r ? r->string() : r.error(), c.out) << c.in;
  }
}

TEST(ProjectPaths, StemsAndSiblings) {
  struct Case {
    std::string id, stem;
  } stems[] = {{"a b/c", "a_b_c"},
               {"", "pdf"},
               {"1b4e28ba-2fa1-41d2-883f-0016d3cca427", "1b4e28ba-2fa1-41d2-883f-0016d3cca427"},
               {"Zürich€", "Z_rich_"},
               {"../x", "___x"}};
  for (const auto& c : stems) EXPECT_EQ(safe_pdf_file_stem(c.id), c.stem) << c.id;
  // Ids that clean to one stem get apart by a hash of the id; safe ids keep their name.
  EXPECT_EQ(pdf_sidecar_path("/b/pdfs", "a-b").string(), "/b/pdfs/a-b.pdf");
  EXPECT_EQ(pdf_sidecar_path("/b/pdfs", "a b").string().rfind("/b/pdfs/a_b-", 0), 0u);
  EXPECT_NE(pdf_entry_stem("a b"), pdf_entry_stem("a_b"));
  EXPECT_NE(pdf_entry_stem(""), pdf_entry_stem("pdf"));
  EXPECT_EQ(sibling_with_suffix("/p/job.kvn", ".tmp")->string(), "/p/job.kvn.tmp");
  EXPECT_EQ(sibling_with_suffix("/", ".bak").error(), "Invalid path: missing file name: /");
  for (auto [source, usable] : {std::pair{"", false}, {"blob:abc", false}, {"http://x/a.pdf", false}, {"https://x", false},
                                {"korvanel://localhost/page/1", false}, {"/plans/a.pdf", true}, {"Blob:x", true}})
    EXPECT_EQ(is_usable_pdf_source(source), usable) << source;
}

TEST(ProjectJson, RemovingAMemberMovesTheLastIntoItsPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"a":1,"embeddedPdfs":{},"b":2,"c":3})", R"({"a":1,"c":3,"b":2})"},
      {R"({"a":1,"embeddedPdfs":{}})", R"({"a":1})"},
      {R"({"embeddedPdfs":{}})", R"({})"},
      {R"({"a":1,"b":2})", R"({"a":1,"b":2})"},
  };
  for (const auto& c : cases) {
    Json v = Json::parse(c.in);
    remove_member_moving_last(v, "embeddedPdfs");
    EXPECT_EQ(v.dump(), c.out) << c.in;
  }
}

TEST(ProjectJson, NormalizePicksUsableExistingPdfSources) {
  test::TempDir tmp;
  fs::path pdf = tmp.path() / "p.pdf", key = tmp.path() / "id_rsa";
  test::write_bytes(pdf, "%PDF-1.7\n");
  test::write_bytes(key, "-----BEGIN PRIVATE KEY-----\n");
  Json project = {{"version", "1.0"},
                  {"embeddedPdfs", {{"k", "x"}}},
                  {"project",
                   {{"pdfs",
                     {{{"id", "blob"}, {"path", "blob:x"}, {"originalPath", pdf.string()}},
                      {{"id", "nopath"}, {"url", pdf.string()}},
                      {{"id", "key"}, {"path", key.string()}},
                      {{"id", "gone"}, {"path", (tmp.path() / "gone.pdf").string()}},
                      {{"id", 7}, {"path", pdf.string()}},
                      {{"id", "web"}, {"url", "https://x/a.pdf"}}}}}},
                  {"tail", true}};
  testing::internal::CaptureStdout();
  auto n = normalize_project_json_for_bundle(project.dump());
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(n);
  std::vector<std::pair<std::string, std::string>> copies = {{"blob", pdf.string()}, {"nopath", pdf.string()}};
  EXPECT_EQ(n->copies, copies);
  const Json& pdfs = n->value["project"]["pdfs"];
  EXPECT_EQ(pdfs[0]["path"], "blob:x");
  EXPECT_EQ(pdfs[1].dump(), Json({{"id", "nopath"}, {"url", pdf.string()}, {"path", pdf.string()}}).dump());
  std::vector<std::string> keys;
  for (auto it = n->value.begin(); it != n->value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "tail", "project"})) << "the last member takes the removed one's place";
  EXPECT_EQ(log, "[ProjectIO] PDF source not found for bundle copy: " + key.string() +
                     "\n[ProjectIO] PDF source not found for bundle copy: " + (tmp.path() / "gone.pdf").string() + "\n");
  EXPECT_EQ(normalize_project_json_for_bundle("{nope").error().rfind("Failed to parse project JSON: ", 0), 0u);
}

}  // namespace
}  // namespace kv
