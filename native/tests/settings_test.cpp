/*
 * Drives the settings and user-template commands through a dispatcher over a fresh temporary
 * folder, and checks both the JSON answers and the bytes left on disk. Each test builds its own
 * harness, so no stored value passes from one test to the next. Some tests call commands and then
 * read the file back; others write the file first and look at how the commands answer. The data
 * folder does not exist at the start, so a test that writes a file itself has to create the folder
 * first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "file_bytes.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

// The order of the members matters: each initialiser uses the one before it, and destruction in
// reverse ends the harness before its folder is removed. Two missing levels ("nested" and the one
// below) make the first write create parents too.
struct SettingsHarness {
  test::TempDir tmp;
  fs::path data = tmp.path() / "nested" / "com.korvanel.app";
  test::Harness h{data};
  fs::path file = data / "settings.json";
};

TEST(Settings, FirstWriteCreatesFolderAndFileInPrettyForm) {
  SettingsHarness s;
  // With no file yet, reads succeed: the whole set is empty and an unknown key reads as null.
  EXPECT_EQ(s.h.call("get_all_settings", "{}").json, "{}");
  EXPECT_EQ(s.h.call("get_setting", R"({"key":"companyName"})").json, "null");

  // The steps build on each other, so file_after is the whole file after all steps so far. Setting
  // companyName again keeps its place before city, and deleting an absent key succeeds and changes
  // nothing.
  struct Step {
    const char* command;
    const char* args;
    const char* file_after;
  } steps[] = {
      {"set_setting", R"({"key":"companyName","value":"Acme \"Roof\" \\ Co"})",
       "{\n  \"companyName\": \"Acme \\\"Roof\\\" \\\\ Co\"\n}"},
      {"set_setting", R"({"key":"city","value":"Zürich\n\u0001"})",
       "{\n  \"companyName\": \"Acme \\\"Roof\\\" \\\\ Co\",\n  \"city\": \"Zürich\\n\\u0001\"\n}"},
      {"set_setting", R"({"key":"companyName","value":"B"})", "{\n  \"companyName\": \"B\",\n  \"city\": \"Zürich\\n\\u0001\"\n}"},
      {"delete_setting", R"({"key":"absent"})", "{\n  \"companyName\": \"B\",\n  \"city\": \"Zürich\\n\\u0001\"\n}"},
      {"delete_setting", R"({"key":"companyName"})", "{\n  \"city\": \"Zürich\\n\\u0001\"\n}"},
      {"delete_setting", R"({"key":"city"})", "{}"},
  };
  for (const auto& step : steps) {
    auto a = s.h.call(step.command, step.args);
    ASSERT_TRUE(a.ok) << step.args << " " << a.json;
    EXPECT_EQ(read_bytes(s.file), step.file_after) << step.args;
  }
  s.h.call("set_setting", R"({"key":"k","value":"v"})");
  EXPECT_EQ(s.h.call("get_setting", R"({"key":"k"})").json, R"("v")");
  EXPECT_EQ(s.h.call("get_all_settings", "{}").json, R"({"k":"v"})");
  // No temporary sibling is left behind.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(s.data)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Settings, UnreadableFileFailsEveryCommandAndIsNeverOverwritten) {
  struct Case {
    // An empty file is an error here, unlike a missing one. The last case holds the byte 0xff,
    // which never occurs in UTF-8, so it fails while reading, before parsing.
    std::string content;
    std::string message_start;
  } cases[] = {
      {R"({"a":"x","n":5})", "Internal error: Failed to parse settings file: invalid type: integer `5`, expected a string"},
      {R"(["a"])", "Internal error: Failed to parse settings file: invalid type: sequence, expected struct SettingsFile"},
      {"5", "Internal error: Failed to parse settings file: invalid type: integer `5`, expected struct SettingsFile"},
      {"", "Internal error: Failed to parse settings file: "},
      {"{\"a\":\"\xff\"}", "Internal error: Failed to read settings file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SettingsHarness s;
    fs::create_directories(s.data);
    write_bytes(s.file, c.content);
    // The writing commands must fail as well: if they took an unreadable file for an empty one,
    // they would replace what it holds.
    for (auto [command, args] : {std::pair{"get_setting", R"({"key":"a"})"},
                                 {"set_setting", R"({"key":"a","value":"b"})"},
                                 {"delete_setting", R"({"key":"a"})"},
                                 {"get_all_settings", "{}"}}) {
      auto a = s.h.call(command, args);
      EXPECT_FALSE(a.ok) << command;
      // A failed answer is a JSON string, hence the parse. rfind with position 0 matches at the
      // very start only, so the result 0 means "starts with" and the rest of the message stays
      // open.
      EXPECT_EQ(Json::parse(a.json).get<std::string>().rfind(c.message_start, 0), 0u) << command << ": " << a.json;
    }
    EXPECT_EQ(read_bytes(s.file), c.content);
  }
}

TEST(Settings, LaterDuplicateKeyWinsAndMissingArgumentReadsNothing) {
  SettingsHarness s;
  fs::create_directories(s.data);
  write_bytes(s.file, R"({"a":"first","a":"second"})");
  EXPECT_EQ(s.h.call("get_setting", R"({"key":"a"})").json, R"("second")");
  EXPECT_EQ(s.h.call("get_setting", "{}").json,
            R"("invalid args `key` for command `get_setting`: command get_setting missing required key key")");
}

// Each change reads the whole file, changes one key and writes it back: changes dispatched from
// many threads at once (the dev host serves each connection on its own) must not undo each other.
TEST(Settings, ChangesFromManyThreadsAtOnceAreAllKept) {
  SettingsHarness s;
  // The key exists before the threads start, so a change based on an older read would bring it
  // back after its deletion.
  ASSERT_TRUE(s.h.call("set_setting", R"({"key":"gone","value":"x"})").ok);
  std::vector<std::thread> threads;
  for (int i = 0; i < 32; ++i)
    threads.emplace_back([&, i] {
      // Each thread sets a key of its own, k0 to k31, so a lost change shows as a missing key.
      s.h.call("set_setting", dump_json(Json{{"key", "k" + std::to_string(i)}, {"value", std::to_string(i)}}));
      if (i == 0) s.h.call("delete_setting", R"({"key":"gone"})");
    });
  for (auto& t : threads) t.join();
  Json all = Json::parse(s.h.call("get_all_settings", "{}").json);
  EXPECT_EQ(all.size(), 32u) << all.dump();
  // Checked apart from the count: one lost key together with a returned "gone" would still make
  // 32.
  EXPECT_FALSE(all.contains("gone"));
}

TEST(UserTemplates, StoresTextByteForByte) {
  SettingsHarness s;
  EXPECT_EQ(s.h.call("save_user_templates", R"({"templatesJson":"[]"})").json.rfind("\"Failed to write templates: ", 0), 0u)
      << "the folder is not created by a save";
  // Loading without a file answers with an empty list as text and logs nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.h.call("load_user_templates", "{}").json, R"("[]")");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  fs::create_directories(s.data);
  fs::path file = s.data / "templates.json";
  // The text is stored without being parsed, so broken JSON and an empty text come back unchanged.
  // The logged size counts bytes: the first text has 18 characters but 19 bytes, as "ä" takes two
  // in UTF-8.
  for (std::string text : {std::string("[{\"name\":\"Wände\"}]"), std::string("not json {"), std::string()}) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(s.h.call("save_user_templates", Json{{"templatesJson", text}}.dump()).ok);
    EXPECT_EQ(read_bytes(file), text);
    EXPECT_EQ(s.h.value("load_user_templates", "{}"), Json(text));
    std::string log = testing::internal::GetCapturedStdout();
    std::string n = std::to_string(text.size());
    EXPECT_EQ(log, "[Templates] Saved " + n + " bytes to \"" + file.string() + "\"\n[Templates] Loaded " + n + " bytes from \"" +
                       file.string() + "\"\n");
  }
}

}  // namespace
}  // namespace kv
