#include <gtest/gtest.h>

#include "core/base64.h"
#include "project_fixtures.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

TEST(DirectoryBundle, SavesCopiesLoadsThemAndResavesInPlace) {
  test::ProjectScene s;
  fs::path folder = s.tmp.path() / "bundle";
  fs::create_directory(folder);
  testing::internal::CaptureStdout();
  ASSERT_EQ(s.save("save_project_bundle", folder, s.two_pdfs()).json, "null");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "[ProjectIO] Copied PDF doc-a to sidecar\n[ProjectIO] Copied PDF doc-b to sidecar\n"
                 "[ProjectIO] Saved directory bundle to: " + folder.string() + "\n");
  Json stored = Json::parse(read_bytes(folder / "project.json"));
  EXPECT_EQ(read_bytes(folder / "project.json"), stored.dump(2));
  EXPECT_EQ(stored["project"]["pdfs"][0]["path"], (folder / "pdfs" / "doc-a.pdf").string());
  EXPECT_EQ(stored["project"]["pdfs"][0]["url"], (folder / "pdfs" / "doc-a.pdf").string());
  EXPECT_EQ(read_bytes(folder / "pdfs" / "doc-b.pdf"), read_bytes(s.b));

  // Loading points at the copies; saving that JSON into the same folder keeps the PDFs whole.
  Json loaded = s.load("load_project_bundle", folder);
  EXPECT_EQ(loaded, stored);
  ASSERT_EQ(s.save("save_project_bundle", folder, loaded).json, "null");
  EXPECT_EQ(read_bytes(folder / "pdfs" / "doc-a.pdf"), read_bytes(s.a));
  EXPECT_EQ(read_bytes(folder / "project.json.bak"), stored.dump(2));
  EXPECT_FALSE(fs::exists(folder / "project.json.tmp"));

  fs::path empty = s.tmp.path() / "empty";
  fs::create_directory(empty);
  EXPECT_EQ(s.load("load_project_bundle", empty), Json("Bundle project.json not found: " + (empty / "project.json").string()));
}

TEST(LegacyProjectFile, EmbedsOnlyPdfFilesAndExtractsThemAgain) {
  test::ProjectScene s;
  fs::path key = s.tmp.path() / "id_rsa";
  write_bytes(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  Json project = test::project_file({test::pdf_entry("doc-a", s.a.string()), test::pdf_entry("blob", "blob:x"),
                                     test::pdf_entry("key", key.string()), test::pdf_entry("kept", s.b.string())});
  project["embeddedPdfs"] = {{"kept", "JVBERi0xLjcK"}};
  fs::path file = s.tmp.path() / "sub" / "old.json";
  testing::internal::CaptureStdout();
  ASSERT_EQ(s.save("save_project_file", file, project).json, "null");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "[ProjectIO] Optimizing: Embedding 2 PDFs in backend...\n"
                 "[ProjectIO] Embedded PDF doc-a from " + s.a.string() + "\n"
                 "[ProjectIO] PDF path not found for embedding: " + key.string() + "\n"
                 "[ProjectIO] Saved project to: " + file.string() + "\n");
  Json saved = Json::parse(read_bytes(file));
  EXPECT_EQ(read_bytes(file), saved.dump()) << "written compactly";
  EXPECT_EQ(saved["embeddedPdfs"], Json({{"kept", "JVBERi0xLjcK"}, {"doc-a", base64_encode(read_bytes(s.a))}}));

  testing::internal::CaptureStdout();
  Json loaded = s.load("load_project_file", file);
  log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[ProjectIO] Warning: File does not have .kvn extension: " + file.string() + "\n"), std::string::npos);
  EXPECT_EQ(loaded["embeddedPdfs"], Json::object());
  std::string a_copy = loaded["project"]["pdfs"][0]["url"], kept_copy = loaded["project"]["pdfs"][3]["url"];
  s.extracted.insert(s.extracted.end(), {a_copy, kept_copy});
  EXPECT_EQ(read_bytes(a_copy), read_bytes(s.a));
  EXPECT_EQ(read_bytes(kept_copy), "%PDF-1.7\n");
  EXPECT_EQ(loaded["project"]["pdfs"][0]["path"], s.a.string());
  EXPECT_EQ(s.load("load_project_file", s.tmp.path() / "none.kvn"), Json("Project file not found: " + (s.tmp.path() / "none.kvn").string()));
}

TEST(ProjectCommands, RoutesBetweenArchiveBundleAndLegacyFile) {
  test::ProjectScene s;
  fs::path legacy = s.tmp.path() / "legacy.kvn";
  Json project = test::project_file({test::pdf_entry("doc-a", "blob:1")});
  project["embeddedPdfs"] = {{"doc-a", base64_encode(read_bytes(s.a))}};
  write_bytes(legacy, project.dump());
  testing::internal::CaptureStdout();
  Json loaded = s.load("load_project_bundle", legacy);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.rfind("[ProjectIO] Not a .kvn archive or archive load failed (", 0), 0u) << log;
  EXPECT_NE(log.find("); trying legacy JSON.\n"), std::string::npos);
  ASSERT_TRUE(loaded.is_object()) << loaded;
  std::string copy = loaded["project"]["pdfs"][0]["url"];
  s.extracted.emplace_back(copy);
  EXPECT_EQ(read_bytes(copy), read_bytes(s.a));

  struct Case {
    const char* command;
    std::string args;
    std::string error;
  } errors[] = {
      {"load_project_bundle", R"({"path":"rel/p.kvn"})", "Invalid path: must be absolute, got: rel/p.kvn"},
      {"save_project_bundle", R"({"path":"/a/../b.kvn","data":"{}"})", "Invalid path: path traversal detected"},
      {"save_project_file", R"({"path":"/a/b\u0000.kvn","data":"{}"})", "Invalid path: contains null bytes"},
      {"load_project_file", R"({"path":"/a/b\u0000.kvn"})", "Invalid path: contains null bytes"},
      {"save_project_bundle", R"({"path":"/x.kvn"})",
       "invalid args `data` for command `save_project_bundle`: command save_project_bundle missing required key data"},
  };
  for (const auto& c : errors) EXPECT_EQ(s.h.value(c.command, c.args), Json(c.error)) << c.args;

  // A project file that is gone says so, whichever loader the path would have gone to.
  fs::path gone = s.tmp.path() / "gone.kvn";
  EXPECT_EQ(s.load("load_project_bundle", gone), Json("Project file not found: " + gone.string()));
  EXPECT_EQ(s.load("load_project_bundle", s.tmp.path() / "no-folder" / "p.kvn"),
            Json("Project file not found: " + (s.tmp.path() / "no-folder" / "p.kvn").string()));
}

}  // namespace
}  // namespace kv
