// Every command of the table, each argument in turn given a value of the wrong kind, size or
// depth (and, for paths, every kind of file that is not a plain one): each call answers, none
// with the text of an unexpected failure, and no file behind a link is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "file_bytes.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// One path of three points, always on page d:0, so the calls that use it have to name that page
// too.
Json markup(const std::string& id) {
  return {{"id", id},
          {"type", "area"},
          {"paths", {{{{"x", 1}, {"y", 2}}, {{"x", 30}, {"y", 40}}, {{"x", 5}, {"y", 60}}}}},
          {"properties", {{"color", "#ff0000"}}},
          {"pageId", "d:0"}};
}

// A valid call of every command, in an order that leaves each one something to work on.
std::vector<std::pair<std::string, Json>> valid_calls(const fs::path& dir) {
  const std::string pdf = (dir / "good.pdf").string();
  // The extra braces around the id and path pairs make `pdfs` an array of one object. The whole is
  // dumped because the save commands are given `data` as a text, not as an object.
  const std::string project = Json{{"version", "1.0"}, {"project", {{"pdfs", {{{"id", "d"}, {"path", pdf}}}}}}}.dump();
  const Json estimate = {
      {"company", {{"name", "Acme"}, {"address", ""}, {"city", ""}, {"state", ""}, {"zip", ""}, {"phone", ""}}},
      {"job",
       {{"estimateNumber", "1"}, {"date", "d"}, {"clientName", ""}, {"clientCompany", ""}, {"clientAddress", ""},
        {"clientCity", ""}, {"clientState", ""}, {"clientZip", ""}, {"description", ""}}},
      {"items", {{{"description", "a"}, {"quantity", 1}, {"price", 2}, {"total", 2}, {"group", "g"}}}},
      {"totals", {{"itemsSubtotal", 2}, {"adjustments", 0}, {"tax", 0}, {"grandTotal", 2}}}};
  // The order matters: open_file comes before the calls on `d`, m1 is added before its update, the
  // bulk load brings the m2 that is then deleted, and each save precedes its load. close_documents
  // names `gone` rather than `d`, because the last check of the sweep still asks for a page of
  // `d`.
  return {
      {"open_file", {{"id", "d"}, {"path", pdf}}},
      {"get_pdf_outline", {{"id", "d"}}},
      {"get_page_dimensions", {{"id", "d"}, {"pageIdx", 0}}},
      {"get_page_image_bytes", {{"id", "d"}, {"pageNumber", 0}, {"zoom", 0.5}}},
      {"prefetch_pages", {{"id", "d"}, {"pages", {0}}, {"zoom", 0.5}}},
      {"prefetch_thumbnails", {{"id", "d"}, {"pages", {0}}, {"zoom", 0.15}}},
      {"invalidate_pdf_cache", {{"id", "d"}}},
      {"has_ocr_support", Json::object()},
      {"extract_page_text", {{"id", "d"}, {"pageIdx", 0}}},
      {"extract_region_text", {{"id", "d"}, {"pageIdx", 0}, {"x", 0}, {"y", 0}, {"width", 300}, {"height", 300}, {"zoom", 3}}},
      {"search_page", {{"id", "d"}, {"pageIdx", 0}, {"query", "page"}}},
      {"search_document", {{"id", "d"}, {"query", "page"}}},
      {"ingest_file", {{"id", "d"}, {"path", pdf}}},
      {"cancel_ingestion", {{"id", "d"}}},
      {"ingestion_interrupted", {{"id", "d"}}},
      {"index_outdated", {{"id", "d"}, {"path", pdf}}},
      {"search_index", {{"docId", "d"}, {"pageIdx", 0}, {"query", "page"}}},
      {"detect_count_candidates",
       {{"id", "d"}, {"pageIdx", 0}, {"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"zoom", 3}, {"minScore", 0.7}}},
      {"markup_add", {{"markup", markup("m1")}}},
      {"markup_update", {{"pageId", "d:0"}, {"markupId", "m1"}, {"markup", markup("m1")}}},
      {"markup_bulk_load", {{"markups", {{"d:0", {markup("m1"), markup("m2")}}}}}},
      {"get_visible_markups", {{"pageId", "d:0"}, {"minX", 0}, {"minY", 0}, {"maxX", 100}, {"maxY", 100}}},
      {"get_markup_candidates", {{"pageId", "d:0"}, {"x", 1}, {"y", 2}, {"radius", 5}}},
      {"get_all_markups", {{"pageId", "d:0"}}},
      {"markup_delete", {{"pageId", "d:0"}, {"markupId", "m2"}}},
      {"markup_clear", Json::object()},
      {"save_project_bundle", {{"path", (dir / "p.kvn").string()}, {"data", project}, {"previousPath", (dir / "p.kvn").string()}}},
      {"load_project_bundle", {{"path", (dir / "p.kvn").string()}}},
      {"save_project_file", {{"path", (dir / "p.json").string()}, {"data", project}}},
      {"load_project_file", {{"path", (dir / "p.json").string()}}},
      {"take_pending_open_path", Json::object()},
      {"save_user_templates", {{"templatesJson", "[]"}}},
      {"load_user_templates", Json::object()},
      {"set_setting", {{"key", "k"}, {"value", "v"}}},
      {"get_setting", {{"key", "k"}}},
      {"get_all_settings", Json::object()},
      {"delete_setting", {{"key", "k"}}},
      {"import_company_logo", {{"sourcePath", (dir / "logo.png").string()}}},
      {"delete_company_logo", Json::object()},
      {"generate_typst_estimate", {{"data", estimate}, {"savePath", (dir / "estimate.pdf").string()}}},
      {"export_pdf",
       {{"sourcePath", pdf}, {"outputPath", (dir / "out.pdf").string()}, {"pageIndices", {0}},
        {"markups", {{"0", {markup("m1")}}}}, {"legend", nullptr}, {"includeAreaLabels", true}}},
      {"diagnostic_log", {{"level", "info"}, {"message", "m"}}},
      {"close_documents", {{"ids", {"gone"}}}},
  };
}

// Argument texts of the wrong kind, size or depth, spliced in where a value goes.
std::vector<std::string> bad_values() {
  // 100,000 arrays inside one another: a parser or a destructor that recursed once per level
  // without a limit could run out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string long_list = "[0";
  for (int i = 1; i < 10000; ++i) long_list += "," + std::to_string(i);
  long_list += "]";
  // Among the numbers are one past the i32 maximum, 2^53 + 1, which a double cannot hold, one
  // below the i64 minimum, 2^64, and 1e400, which is too large for a double. The sweep picks
  // `deep` by its index, 16, so new entries belong at the end.
  return {"null", "true", "-1", "2147483648", "9007199254740993", "-9223372036854775809", "18446744073709551616",
          "1e308", "-1e308", "1e400", "-0.0", "5e-324", R"("")", Json(std::string(1 << 16, 'x')).dump(), "[]", "{}",
          deep, long_list, R"("\u0000")", R"("\ud800")", R"({"a":1,"a":2})"};
}

// A path argument under a new key has to be added here; otherwise it gets the general bad values
// but none of the special files.
bool is_path_key(const std::string& key) {
  return key == "path" || key == "previousPath" || key == "sourcePath" || key == "outputPath" || key == "savePath";
}

TEST(CommandSweep, EveryArgumentOfEveryCommandTakesBadValues) {
  test::TempDir tmp;
  const fs::path dir = tmp.path();
  test::Harness h(dir / "data");
  fs::copy_file(test::fixture("letter.pdf"), dir / "good.pdf");
  fs::create_directories(dir / "other");
  fs::create_directories(dir / "folder");
  test::write_bytes(dir / "other" / "victim.pdf", "the victim's own bytes");
  // Opening a FIFO to read normally waits for a writer, and none ever comes, so a command that
  // simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A save that wrote through this link would create `nowhere`; one that renamed its file over the
  // path would replace the link, which the checks at the end would notice.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  fs::create_symlink(dir / "other" / "victim.pdf", dir / "into-other.pdf");
  fs::create_symlink("/dev/zero", dir / "to-zero");
  // A regular file of no size to the kernel that never ends, under a name every reader takes.
  fs::create_symlink("/proc/self/pagemap", dir / "to-pagemap.png");
  std::vector<std::string> paths;
  for (const char* name : {"fifo", "folder", "folder/", "dangling", "loop-a", "into-other.pdf", "to-zero", "to-pagemap.png",
                           "missing/x.pdf"})
    paths.push_back((dir / name).string());
  // Read only: a save never goes near them, whatever a check lets through.
  const std::vector<std::string> inputs_only = {"/dev/zero", "/dev/urandom", "/proc/self/mem", "/proc/self/status"};
  const std::set<std::string> outputs = {"outputPath", "savePath"};

  const auto calls = valid_calls(dir);
  std::set<std::string> swept;
  for (const auto& [command, args] : calls) swept.insert(command);
  // A command added to the table fails here until valid_calls has an entry for it.
  for (const auto& spec : command_table()) EXPECT_TRUE(swept.count(std::string(spec.name))) << spec.name << " has no valid call here";

  const std::string unexpected_failure = "Internal error: the command failed unexpectedly";
  const std::string out_of_memory = "Internal error: out of memory";
  // Success and refusal both pass; only the two internal error texts fail. An error answer must be
  // a JSON string, since get<std::string> throws on anything else.
  auto check = [&](const std::string& command, const std::string& args, const std::string& what) {
    Answer a = h.call(command, args);
    if (a.ok) return;
    const std::string text = Json::parse(a.json).get<std::string>();
    EXPECT_EQ(text.find(unexpected_failure), std::string::npos) << command << " " << what << ": " << text;
    EXPECT_EQ(text.find(out_of_memory), std::string::npos) << command << " " << what << ": " << text;
  };
  const std::string marker = "\"\\u0001swept\\u0001\"";
  for (const auto& [command, args] : calls) {
    // A valid call may still be refused, as the logo import is because no logo.png is made here,
    // so success is not required.
    Answer valid = h.call(command, args.dump());
    EXPECT_EQ(valid.json.find(unexpected_failure), std::string::npos) << command << ": " << valid.json;
    // These replace the whole argument object; `{}` leaves every key missing, and index 16 is the
    // deep nesting. Commands without arguments get only these.
    for (const std::string& whole : {std::string("[1]"), std::string("\"text\""), std::string("{}"), bad_values()[16]})
      check(command, whole, "with arguments " + whole.substr(0, 20));
    for (auto it = args.begin(); it != args.end(); ++it) {
      // The other arguments keep their valid values, so a refusal of one of them does not hide how
      // the command treats this one.
      Json with_marker = args;
      with_marker[it.key()] = "\x01swept\x01";
      const std::string shape = with_marker.dump();
      const std::size_t at = shape.find(marker);
      ASSERT_NE(at, std::string::npos);
      std::vector<std::string> values = bad_values();
      if (is_path_key(it.key())) {
        for (const auto& p : paths) values.push_back(Json(p).dump());
        // `path` is read by some commands and written by the two project saves, so the key alone
        // cannot tell input from output and the saves are excluded by name.
        if (!outputs.count(it.key()) && command != "save_project_bundle" && command != "save_project_file")
          for (const auto& p : inputs_only) values.push_back(Json(p).dump());
      }
      for (const auto& v : values) {
        std::string text = shape;
        text.replace(at, marker.size(), v);
        // Cut to 40 characters for the failure message, as the deep value alone is 200,000 long.
        check(command, text, it.key() + "=" + v.substr(0, 40));
      }
    }
  }
  EXPECT_EQ(test::read_bytes(dir / "other" / "victim.pdf"), "the victim's own bytes");
  struct stat st {};
  // lstat looks at the entry itself, so a regular file renamed over the FIFO would show. The links
  // below are checked in the same way; loop-b is left out because no command is given it.
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  for (const char* link : {"dangling", "loop-a", "into-other.pdf", "to-zero", "to-pagemap.png"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  // After all the bad calls, `d` must still answer with its 612 by 792 page.
  EXPECT_EQ(h.call("get_page_dimensions", R"({"id":"d","pageIdx":0})").json, "[0.0,0.0,612.0,792.0]");
}

}  // namespace
}  // namespace kv
