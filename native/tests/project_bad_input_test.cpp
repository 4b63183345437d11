#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "project/project_commands.h"
#include "project/project_paths.h"
#include "project/stored_zip_writer.h"
#include "project_fixtures.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

// A stored zip of our own writer holding the given entries.
void write_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  auto fd = create_new_file(path, 0644);
  ASSERT_TRUE(fd);
  StoredZipWriter zip(std::move(*fd));
  for (const auto& [name, data] : entries) {
    ASSERT_TRUE(zip.begin_entry(name));
    ASSERT_TRUE(zip.write(data.data(), data.size()));
    ASSERT_TRUE(zip.finish_entry());
  }
  ASSERT_TRUE(zip.finish());
}

// Every bad file gets its error, the process goes on, and the file is byte-identical after.
TEST(ProjectBadInput, EachGetsItsErrorAndStaysUntouched) {
  test::ProjectScene s;
  const fs::path dir = s.tmp.path();
  fs::path good = dir / "good.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", good, s.two_pdfs()).ok);
  std::string project = test::project_file({test::pdf_entry("doc-a", "/x/a.pdf")}).dump();

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string error_start;
  } cases[] = {
      {"truncated.kvn", [&](const fs::path& p) { write_bytes(p, read_bytes(good).substr(0, 1000)); },
       "Failed to read project archive: "},
      {"deflated.kvn",
       [&](const fs::path& p) {
         write_bytes(dir / "project.json", project);
         ASSERT_EQ(std::system(("cd '" + dir.string() + "' && zip -q -9 '" + p.string() + "' project.json").c_str()), 0);
       },
       "Failed to read project.json from archive: Compression method not supported"},
      {"deflated-pdf.kvn",
       [&](const fs::path& p) {
         write_bytes(dir / "project.json", project);
         fs::create_directories(dir / "pdfs");
         fs::copy_file(s.a, dir / "pdfs" / "doc-a.pdf", fs::copy_options::overwrite_existing);
         std::string in_dir = "cd '" + dir.string() + "' && zip -q ";
         ASSERT_EQ(std::system((in_dir + "-0 '" + p.string() + "' project.json && " + in_dir + "-9 '" + p.string() + "' pdfs/doc-a.pdf").c_str()), 0);
       },
       "Failed to extract pdfs/doc-a.pdf: Compression method not supported"},
      {"notjson.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", "{not json"}}); }, "Failed to parse project JSON: "},
      {"deep.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", std::string(100000, '[') + std::string(100000, ']')}}); },
       "Failed to parse project JSON: recursion limit exceeded"},
      {"nojson.kvn", [&](const fs::path& p) { write_zip(p, {{"pdfs/a.pdf", "%PDF-"}}); },
       "Project archive missing project.json: No such file"},
      {"binary.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", "\xff\xfe"}}); },
       "Failed to read project.json from archive: stream did not contain valid UTF-8"},
      {"escape.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", project}, {"../evil.pdf", "%PDF-"}}); },
       "Failed to read project archive: unsafe entry name: ../evil.pdf"},
      {"absolute.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", project}, {"/etc/evil", "x"}}); },
       "Failed to read project archive: unsafe entry name: /etc/evil"},
      {"twice.kvn", [&](const fs::path& p) { write_zip(p, {{"project.json", project}, {"project.json", "{}"}}); },
       "Failed to read project archive: File already exists"},
      {"legacy-notjson.kvn", [&](const fs::path& p) { write_bytes(p, "not json"); }, "Failed to parse project JSON: "},
      {"legacy-binary.kvn", [&](const fs::path& p) { write_bytes(p, "{\"a\":\"\xc3\x28\"}"); },
       "Failed to read project file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    fs::path p = dir / c.name;
    c.make(p);
    std::string before = read_bytes(p);
    Json answer = s.load("load_project_bundle", p);
    ASSERT_TRUE(answer.is_string()) << c.name << ": " << answer.dump();
    EXPECT_EQ(answer.get<std::string>().rfind(c.error_start, 0), 0u) << c.name << ": " << answer;
    EXPECT_EQ(read_bytes(p), before) << c.name;
  }
  // Saving bad JSON over a good archive leaves it and makes no backup.
  std::string good_bytes = read_bytes(good);
  Answer a = s.h.call("save_project_bundle", Json{{"path", good.string()}, {"data", "{oops"}}.dump());
  EXPECT_EQ(Json::parse(a.json).get<std::string>().rfind("Failed to parse project JSON: ", 0), 0u);
  EXPECT_EQ(read_bytes(good), good_bytes);
  EXPECT_FALSE(fs::exists(dir / "good.kvn.bak"));
}

TEST(ProjectBadInput, LegacyBase64AndOtherMembersAreSkippedNotFatal) {
  test::ProjectScene s;
  fs::path p = s.tmp.path() / "old.kvn";
  Json legacy = test::project_file({test::pdf_entry("ok", "blob:1"), test::pdf_entry("bad", "blob:2"), test::pdf_entry("num", "blob:3")});
  legacy["embeddedPdfs"] = {{"bad", "JVBER!=="}, {"num", 5}, {"ok", "JVBERi0xLjcK"}};
  write_bytes(p, legacy.dump());
  testing::internal::CaptureStdout();
  Json loaded = s.load("load_project_file", p);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded.is_object()) << loaded;
  EXPECT_EQ(loaded["embeddedPdfs"], Json::object());
  EXPECT_EQ(loaded["project"]["pdfs"][1]["url"], "blob:2");
  EXPECT_EQ(loaded["project"]["pdfs"][2]["url"], "blob:3");
  std::string extracted = loaded["project"]["pdfs"][0]["url"];
  s.extracted.emplace_back(extracted);
  EXPECT_EQ(loaded["project"]["pdfs"][0]["path"], "blob:1") << "the legacy reader sets only url";
  EXPECT_EQ(read_bytes(extracted), "%PDF-1.7\n");
  EXPECT_EQ(fs::path(extracted).filename().string().rfind("korvanel_temp_", 0), 0u);
  EXPECT_NE(log.find("[ProjectIO] Optimizing: Extracting 3 embedded PDFs...\n"
                     "[ProjectIO] Failed to decode PDF bad: Invalid byte 33, offset 5.\n"
                     "[ProjectIO] Extracted PDF ok to " + extracted + "\n"),
            std::string::npos)
      << log;
}

// A small archive whose project lists one PDF a thousand times is extracted once, not a thousand
// times over: every entry of the id points at the one copy.
TEST(ProjectBadInput, OnePdfListedManyTimesIsExtractedOnce) {
  test::ProjectScene s;
  const fs::path archive = s.tmp.path() / "many.kvn";
  std::vector<Json> entries(1000, test::pdf_entry("doc-a", "/gone/plan.pdf"));
  write_zip(archive, {{"project.json", test::project_file(entries).dump()},
                      {"pdfs/" + pdf_entry_stem("doc-a") + ".pdf", read_bytes(s.a)}});
  Json loaded = s.load("load_project_bundle", archive);
  ASSERT_TRUE(loaded.is_object()) << loaded;
  std::set<std::string> paths;
  for (const auto& pdf : loaded["project"]["pdfs"]) paths.insert(pdf["path"].get<std::string>());
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(read_bytes(*paths.begin()), read_bytes(s.a));
}

void put_le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A stored zip entry's local header (sig, version, flags, method, time, date, crc, sizes, name).
std::string local_header(const std::string& name, const std::string& data) {
  std::string h;
  for (auto [v, n] : {std::pair<uint32_t, int>{0x04034b50, 4}, {10, 2}, {0, 2}, {0, 2}, {0, 2}, {0x21, 2}}) put_le(h, v, n);
  put_le(h, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))), 4);
  put_le(h, static_cast<uint32_t>(data.size()), 4);
  put_le(h, static_cast<uint32_t>(data.size()), 4);
  put_le(h, static_cast<uint32_t>(name.size()), 2);
  put_le(h, 0, 2);
  return h + name;
}

std::string central_header(const std::string& name, const std::string& data, uint32_t offset) {
  std::string local = local_header(name, data);
  std::string h;
  put_le(h, 0x02014b50, 4);
  put_le(h, (3 << 8) | 20, 2);
  h += local.substr(4, 26);  // version needed .. name length, as in the local header
  // comment length, disk, internal attributes, external attributes (a regular 0644 file), offset
  for (auto [v, n] : {std::pair<uint32_t, int>{0, 2}, {0, 2}, {0, 2}, {0100644u << 16, 4}, {offset, 4}}) put_le(h, v, n);
  return h + name;
}

// Every entry's data run to the end of the last entry's, through the headers and data of the
// entries after it: each entry is whole (its sizes and CRC are right), and the archive extracts to
// about `n` times its own size.
std::string overlapping_archive(const std::string& project_json, int n, const std::string& payload) {
  std::vector<std::string> names, datas(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) names.push_back("pdfs/" + pdf_entry_stem("q" + std::to_string(i)) + ".pdf");
  std::string tail = payload;
  for (int i = n - 1; i >= 0; --i) {
    datas[static_cast<std::size_t>(i)] = tail;
    tail = local_header(names[static_cast<std::size_t>(i)], tail) + tail;
  }
  std::string body = local_header("project.json", project_json) + project_json + tail;
  std::string directory = central_header("project.json", project_json, 0);
  auto at = static_cast<uint32_t>(body.size() - tail.size());
  for (int i = 0; i < n; ++i) {
    directory += central_header(names[static_cast<std::size_t>(i)], datas[static_cast<std::size_t>(i)], at);
    at += static_cast<uint32_t>(30 + names[static_cast<std::size_t>(i)].size());
  }
  std::string end;
  for (auto [v, k] : {std::pair<uint32_t, int>{0x06054b50, 4}, {0, 2}, {0, 2}, {static_cast<uint32_t>(n + 1), 2},
                      {static_cast<uint32_t>(n + 1), 2}, {static_cast<uint32_t>(directory.size()), 4},
                      {static_cast<uint32_t>(body.size()), 4}, {0, 2}})
    put_le(end, v, k);
  return body + directory + end;
}

// An 82 kB archive whose 100 entries overlap would write 6 MB of copies (a larger one, gigabytes):
// it is refused before anything is extracted.
TEST(ProjectBadInput, OverlappingEntriesAreRefusedBeforeAnyExtraction) {
  test::ProjectScene s;
  std::vector<Json> pdfs;
  for (int i = 0; i < 100; ++i) pdfs.push_back(test::pdf_entry("q" + std::to_string(i), "/gone/q.pdf"));
  const std::string project = test::project_file(pdfs).dump();
  const std::string payload = read_bytes(s.a) + std::string(60000, '\n');
  const fs::path bomb = s.tmp.path() / "bomb.kvn";
  write_bytes(bomb, overlapping_archive(project, 100, payload));
  ASSERT_LT(fs::file_size(bomb), 90000u);

  auto extracted_now = [] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      n += e.path().filename().string().rfind("korvanel_q", 0) == 0;
    return n;
  };
  const std::size_t before = extracted_now();
  Json answer = s.load("load_project_bundle", bomb);
  ASSERT_TRUE(answer.is_string()) << "loaded " << answer["project"]["pdfs"].size() << " PDFs";
  EXPECT_EQ(answer.get<std::string>().rfind("Failed to read project archive: entries overlap: ", 0), 0u) << answer;
  EXPECT_EQ(extracted_now(), before);

  // One entry built the same way overlaps nothing and loads.
  const std::string small_project = test::project_file({test::pdf_entry("q0", "/gone/q.pdf")}).dump();
  write_bytes(bomb, overlapping_archive(small_project, 1, read_bytes(s.a)));
  Json one = s.load("load_project_bundle", bomb);
  ASSERT_TRUE(one.is_object()) << one;
  EXPECT_EQ(read_bytes(one["project"]["pdfs"][0]["path"].get<std::string>()), read_bytes(s.a));
}

// A saved project cut short at every length is refused; with any one byte changed it is refused
// or opens with every PDF exactly as it was saved, never a damaged copy. The file stays as it was.
TEST(ProjectBadInput, EveryCutAndEveryChangedByteOfASavedProject) {
  test::ProjectScene s;
  const fs::path small = s.tmp.path() / "small.pdf";
  fs::copy_file(test::fixture("compare_rev_a.pdf"), small);
  const fs::path saved = s.tmp.path() / "saved.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", saved,
                     test::project_file({test::pdf_entry("doc-a", s.a.string()), test::pdf_entry("doc-c", small.string())}))
                  .ok);
  const std::string archive = read_bytes(saved);
  const std::string pdf_bytes[] = {read_bytes(s.a), read_bytes(small)};
  const fs::path probe = s.tmp.path() / "probe.kvn";
  // The loader itself, not the command: thousands of loads, each without a trip through the runtime.
  auto load = [&]() -> Json {
    auto text = load_project_bundle(probe.string());
    if (!text) return Json(text.error());
    Json value = Json::parse(*text);
    for (const auto& pdf : value["project"]["pdfs"])
      if (pdf["path"].get<std::string>().find("/korvanel_") != std::string::npos) s.extracted.emplace_back(pdf["path"].get<std::string>());
    return value;
  };
  for (std::size_t length = 0; length < archive.size(); ++length) {
    write_bytes(probe, archive.substr(0, length));
    ASSERT_TRUE(load().is_string()) << "cut to " << length << " bytes, it opened";
  }
  int opened = 0;
  for (std::size_t at = 0; at < archive.size(); ++at) {
    std::string changed = archive;
    changed[at] = static_cast<char>(changed[at] ^ 0xff);
    write_bytes(probe, changed);
    Json answer = load();
    EXPECT_EQ(read_bytes(probe), changed) << "byte " << at;
    if (answer.is_string()) continue;
    ++opened;
    const auto& pdfs = answer["project"]["pdfs"];
    ASSERT_EQ(pdfs.size(), 2u) << "byte " << at;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string path = pdfs[i]["path"].get<std::string>();
      // A PDF that did not come out keeps its source path; one that did is the saved copy.
      EXPECT_EQ(read_bytes(path), pdf_bytes[i]) << "byte " << at << ", PDF " << i;
    }
  }
  EXPECT_GT(opened, 0) << "bytes that no reader checks (the creator's version, the file attributes) change nothing";
}

}  // namespace
}  // namespace kv
