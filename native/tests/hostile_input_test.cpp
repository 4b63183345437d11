// Hostile input through the commands: nesting that would exhaust the stack, outlines too deep for
// MuPDF, paths that are not regular files. Each gets a clear error and the process goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/file_read.h"
#include "file_bytes.h"
#include "full_disk.h"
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

// An object's members are placed by position, not looked up one by one: a markup whose properties
// hold a million keys (the store's commands run on the window's thread) and a project file with
// as many are read in one pass, every key kept in its order.
TEST(HostileInput, ObjectsOfAMillionKeysAreReadInOnePass) {
  test::ProjectScene s;
  constexpr int kKeys = 1000000;
  std::string props = "{";
  for (int i = 0; i < kKeys; ++i) props += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  props += "}";
  const std::string markup = R"({"id":"a","type":"area","paths":[],"pageId":"d:0","properties":)" + props + "}";
  ASSERT_TRUE(s.h.call("markup_add", R"({"markup":)" + markup + "}").ok);
  Answer all = s.h.call("get_all_markups", R"({"pageId":"d:0"})");
  ASSERT_TRUE(all.ok);
  // The library's own parser looks each key up as it goes: the reader of the commands reads it.
  const Json stored = parse_json(all.json).value().at(0).at("properties");
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(stored.begin().key(), "k0");
  EXPECT_EQ(std::prev(stored.end()).key(), "k" + std::to_string(kKeys - 1));
  EXPECT_EQ(stored["k123456"], 123456);

  const fs::path legacy = s.tmp.path() / "wide.kvn";
  test::write_bytes(legacy, R"({"version":"1.0","project":{"wide":)" + props + "}}");
  Answer loaded = s.h.call("load_project_file", dump_json(Json{{"path", legacy.string()}}));
  ASSERT_TRUE(loaded.ok) << loaded.json.substr(0, 200);
  EXPECT_EQ(parse_json(parse_json(loaded.json).value().get<std::string>()).value()["project"]["wide"].size(),
            static_cast<std::size_t>(kKeys));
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

Json export_args(const std::string& source, const std::string& output) {
  return {{"sourcePath", source}, {"outputPath", output}, {"pageIndices", {0}}, {"markups", Json::object()},
          {"legend", nullptr},     {"includeAreaLabels", false}};
}

Json estimate_args(const std::string& save_path) {
  Json company = {{"name", "Acme"}, {"address", ""}, {"city", ""}, {"state", ""}, {"zip", ""}, {"phone", ""}};
  Json job = {{"estimateNumber", "1"}, {"date", "d"},       {"clientName", ""}, {"clientCompany", ""},  {"clientAddress", ""},
              {"clientCity", ""},      {"clientState", ""}, {"clientZip", ""},  {"description", ""}};
  Json totals = {{"itemsSubtotal", 0}, {"adjustments", 0}, {"tax", 0}, {"grandTotal", 0}};
  return {{"data", {{"company", company}, {"job", job}, {"items", Json::array()}, {"totals", totals}}},
          {"savePath", save_path}};
}

// FIFOs, devices, the kernel's own files, links and trailing slashes: no read waits for a writer
// or goes on without end, no save replaces or writes through what is there.
TEST(HostileInput, SpecialFilesAreRefusedAsInputsAndOutputs) {
  test::ProjectScene s;
  const fs::path dir = s.tmp.path();
  const fs::path fifo = dir / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir / "link.pdf";
  fs::create_symlink(dir / "elsewhere.pdf", link);
  // Regular files to the kernel, of no size, made up as they are read: MuPDF's repair of
  // /proc/self/pagemap would read 8 bytes for every page of the address space.
  auto kernel_file = [&](const std::string& name, const char* target) {
    fs::create_symlink(target, dir / name);
    return (dir / name).string();
  };
  const std::string pagemap_pdf = kernel_file("pagemap.pdf", "/proc/self/pagemap");
  const fs::path kernel_bundle = dir / "kernel-bundle";
  fs::create_directories(kernel_bundle);
  fs::create_symlink("/proc/self/pagemap", kernel_bundle / "project.json");
  const std::string pdf = s.a.string(), project = s.two_pdfs().dump();
  struct Case {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"open_file", {{"id", "f"}, {"path", fifo.string()}}, "PDF operation failed: Failed to open document: it is not a regular file"},
      {"open_file", {{"id", "z"}, {"path", "/dev/zero"}}, "PDF operation failed: Failed to open document: it is not a regular file"},
      {"ingest_file", {{"id", "f"}, {"path", fifo.string()}}, "Internal error: Extraction failed: Failed to read file: it is not a regular file"},
      {"load_project_file", {{"path", fifo.string()}}, "Failed to read project file: it is not a regular file"},
      {"export_pdf", export_args(fifo.string(), (dir / "out.pdf").string()),
       "PDF operation failed: Failed to open sibling doc: it is not a regular file"},
      {"export_pdf", export_args(pdf, fifo.string()), "Cannot save the PDF there: it is not a regular file"},
      {"export_pdf", export_args(pdf, link.string()), "Cannot save the PDF there: a symbolic link is in its place"},
      {"export_pdf", export_args(pdf, (dir / "folder").string() + "/"), "Cannot save the PDF there: the path ends with a slash"},
      {"save_project_bundle", {{"path", fifo.string()}, {"data", project}}, "Cannot save the project there: it is not a regular file"},
      {"save_project_bundle", {{"path", link.string()}, {"data", project}}, "Cannot save the project there: a symbolic link is in its place"},
      {"save_project_bundle", {{"path", (dir / "new").string() + "/"}, {"data", project}},
       "Cannot save the project there: the path ends with a slash"},
      {"save_project_file", {{"path", fifo.string()}, {"data", project}}, "Cannot save the project there: it is not a regular file"},
      {"save_project_file", {{"path", link.string()}, {"data", project}}, "Cannot save the project there: a symbolic link is in its place"},
      {"generate_typst_estimate", estimate_args(fifo.string()), "Internal error: Failed to write PDF: it is not a regular file"},
      {"open_file", {{"id", "k"}, {"path", pagemap_pdf}}, "PDF operation failed: Failed to open document: it is not a regular file"},
      {"open_file", {{"id", "k"}, {"path", kernel_file("status.pdf", "/proc/self/status")}},
       "PDF operation failed: Failed to open document: it is not a regular file"},
      {"export_pdf", export_args(pagemap_pdf, (dir / "out.pdf").string()),
       "PDF operation failed: Failed to open sibling doc: it is not a regular file"},
      {"ingest_file", {{"id", "k"}, {"path", pagemap_pdf}}, "Internal error: Extraction failed: Failed to read file: it is not a regular file"},
      {"load_project_file", {{"path", kernel_file("pagemap.json", "/proc/self/pagemap")}},
       "Failed to read project file: it is not a regular file"},
      {"load_project_bundle", {{"path", kernel_file("pagemap.kvn", "/proc/self/pagemap")}},
       "Failed to read project file: it is not a regular file"},
      {"load_project_bundle", {{"path", kernel_bundle.string()}}, ""},
  };
  for (const auto& c : cases) {
    Answer a = s.h.call(c.command, dump_json(c.args));
    EXPECT_FALSE(a.ok) << c.command << " " << a.json;
    if (!c.error.empty()) {
      EXPECT_EQ(error_text(a), c.error) << c.command;
    }
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(dir / "elsewhere.pdf"));
  EXPECT_FALSE(fs::exists(dir / "new"));
}

// The path flips between a PDF and a FIFO while documents open from it: whichever file an opening
// meets, it answers at once, with a page count or a refusal, and never waits for a writer.
TEST(HostileInput, APathTurningIntoAFifoNeverHoldsAnOpening) {
  test::ProjectScene s;
  const fs::path fifo = s.tmp.path() / "pipe", flip = s.tmp.path() / "flip.pdf", next = s.tmp.path() / "next.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::copy_file(s.a, flip);
  const std::string args = dump_json(Json{{"id", "flip"}, {"path", flip.string()}});
  const Answer pages = s.h.call("open_file", args);
  ASSERT_TRUE(pages.ok) << pages.json;
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // The name itself changes kind (a symbolic link would be resolved before the opening).
    for (bool to_fifo = true; !done; to_fifo = !to_fifo)
      if (::link((to_fifo ? fifo : s.a).c_str(), next.c_str()) == 0) ::rename(next.c_str(), flip.c_str());
  });
  int opened = 0, refused = 0, held = 0;
  for (int i = 0; i < 300 && !held; ++i) {
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    s.h.dispatcher.dispatch("open_file", args, [answer](Answer a) { answer->set_value(std::move(a)); });
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ++held;
      break;
    }
    Answer a = future.get();
    a.ok ? ++opened : ++refused;
    if (a.ok) EXPECT_EQ(a.json, pages.json);
  }
  done = true;
  swapper.join();
  // An opening that waits on a FIFO is let go, so that the test can end.
  if (int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
  EXPECT_EQ(held, 0) << "an opening waited for the FIFO's writer";
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// A relative output path would land wherever the process runs, ".." climbing out of it: from a
// folder two levels down, "../../victim" is a file of the test's own. Nothing is written.
TEST(HostileInput, RelativeOutputPathsAreRefused) {
  test::ProjectScene s;
  const fs::path run_dir = s.tmp.path() / "a" / "b";
  fs::create_directories(run_dir);
  const fs::path victim = s.tmp.path() / "victim";
  test::write_bytes(victim, "keep me");
  const fs::path before = fs::current_path();
  fs::current_path(run_dir);
  struct Case {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"export_pdf", export_args(s.a.string(), "out.pdf"), "Cannot save the PDF there: the path is not absolute"},
      {"export_pdf", export_args(s.a.string(), "../../victim"), "Cannot save the PDF there: the path is not absolute"},
      {"generate_typst_estimate", estimate_args("../../victim"), "Internal error: Failed to write PDF: the path is not absolute"},
      {"save_project_bundle", {{"path", "../../victim"}, {"data", s.two_pdfs().dump()}}, "Invalid path: path traversal detected"},
      {"save_project_file", {{"path", "job.kvn"}, {"data", s.two_pdfs().dump()}}, "Invalid path: must be absolute, got: job.kvn"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(s.h.call(c.command, dump_json(c.args))), c.error) << c.command;
  fs::current_path(before);
  EXPECT_EQ(test::read_bytes(victim), "keep me");
  EXPECT_TRUE(fs::is_empty(run_dir));
}

// 16 saves of two different projects to one target at once: a reader only ever sees one whole
// archive or the other, the backup is there at the end and no temporary is left.
TEST(HostileInput, ConcurrentSavesToOneTargetNeverTearIt) {
  test::ProjectScene s;
  const fs::path target = s.tmp.path() / "job.kvn";
  const Json one = s.two_pdfs(), other = test::project_file({test::pdf_entry("doc-a", s.a.string())});
  ASSERT_TRUE(s.save("save_project_bundle", target, other).ok);
  const std::string other_bytes = test::read_bytes(target);
  ASSERT_TRUE(s.save("save_project_bundle", target, one).ok);
  const std::string one_bytes = test::read_bytes(target);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string now = test::read_bytes(target);
      torn += now != one_bytes && now != other_bytes;
      ++reads;
    }
  });
  std::vector<std::thread> savers;
  std::atomic<int> failures{0};
  for (int i = 0; i < 16; ++i)
    savers.emplace_back([&, i] { failures += !s.save("save_project_bundle", target, i % 2 ? one : other).ok; });
  for (auto& t : savers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_TRUE(fs::exists(s.tmp.path() / "job.kvn.bak"));
  for (const auto& e : fs::directory_iterator(s.tmp.path()))
    EXPECT_EQ(e.path().filename().string().find("kvtmp-"), std::string::npos) << e.path();
}

// Two processes (two windows of the program, or a save from each of two runs) saving one archive
// and one bundle: their saves do not take turns, yet every save succeeds and a reader always
// finds one whole project or the other, never no file at all.
TEST(HostileInput, SavesFromTwoProcessesNeverHideTheTarget) {
  test::ProjectScene s;
  const fs::path bundle = s.tmp.path() / "bundle";
  fs::create_directories(bundle);
  const Json one = s.two_pdfs(), other = test::project_file({test::pdf_entry("doc-a", s.a.string())});
  for (const fs::path& target : {s.tmp.path() / "job.kvn", bundle}) {
    const fs::path file = fs::is_directory(target) ? target / "project.json" : target;
    ASSERT_TRUE(s.save("save_project_bundle", target, other).ok);
    const std::string other_bytes = test::read_bytes(file);
    ASSERT_TRUE(s.save("save_project_bundle", target, one).ok);
    const std::string one_bytes = test::read_bytes(file);

    auto script = [&](const Json& project, const std::string& name) {
      std::string lines;
      const std::string line = "save_project_bundle " + Json{{"path", target.string()}, {"data", project.dump()}}.dump() + "\n";
      for (int i = 0; i < 150; ++i) lines += line;
      test::write_bytes(s.tmp.path() / name, lines);
      return "XDG_DATA_HOME='" + (s.tmp.path() / "data").string() + "' timeout -s KILL 120 '" KV_INVOKE_BIN "' < '" +
             (s.tmp.path() / name).string() + "' 2>/dev/null | grep -c '^null$' > '" + (s.tmp.path() / name).string() + ".saved'";
    };
    const std::string runs[] = {script(one, "one.txt"), script(other, "other.txt")};
    std::atomic<int> running{2}, missing{0}, torn{0}, reads{0};
    std::vector<std::thread> processes;
    for (const auto& run : runs)
      processes.emplace_back([&, run] {
        (void)std::system(run.c_str());
        --running;
      });
    while (running > 0) {
      auto opened = read_file_contents(file);
      if (!opened) ++missing;
      else torn += *opened != one_bytes && *opened != other_bytes;
      ++reads;
    }
    for (auto& t : processes) t.join();
    EXPECT_EQ(missing, 0) << target << ": of " << reads << " reads";
    EXPECT_EQ(torn, 0) << target << ": of " << reads << " reads";
    for (const char* name : {"one.txt.saved", "other.txt.saved"})
      EXPECT_EQ(test::read_bytes(s.tmp.path() / name), "150\n") << target << ": saves that succeeded";
    // No private name of a backup is left behind, even where both saves linked the same file.
    const std::string backup_temps = file.filename().string() + ".bak.";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      EXPECT_NE(entry.path().filename().string().rfind(backup_temps, 0), 0u) << entry.path();
  }
}

TEST(HostileInput, SavesThatRunOutOfSpaceFailAndKeepThePreviousFiles) {
  test::ProjectScene s;
  const fs::path bundle = s.tmp.path() / "bundle", archive = s.tmp.path() / "job.kvn";
  fs::create_directories(bundle);
  const Json small = test::project_file({});
  ASSERT_TRUE(s.save("save_project_bundle", bundle, small).ok);
  ASSERT_TRUE(s.save("save_project_bundle", archive, small).ok);
  const std::string bundle_json = test::read_bytes(bundle / "project.json"), archive_bytes = test::read_bytes(archive);
  Answer in_bundle, in_archive, exported;
  {
    test::FullDisk full(600);  // below any PDF here, above the small project's JSON
    in_bundle = s.save("save_project_bundle", bundle, s.two_pdfs());
    in_archive = s.save("save_project_bundle", archive, s.two_pdfs());
    exported = s.h.call("export_pdf", dump_json(export_args(s.b.string(), (s.tmp.path() / "out.pdf").string())));
  }
  EXPECT_EQ(error_text(in_bundle).rfind("Failed to copy PDF ", 0), 0u) << error_text(in_bundle);
  EXPECT_NE(error_text(in_bundle).find(": File too large"), std::string::npos) << error_text(in_bundle);
  EXPECT_EQ(test::read_bytes(bundle / "project.json"), bundle_json);
  EXPECT_EQ(std::distance(fs::directory_iterator(bundle / "pdfs"), fs::directory_iterator()), 0) << "no copy stays";
  EXPECT_NE(error_text(in_archive).find("archive entry: File too large"), std::string::npos) << error_text(in_archive);
  EXPECT_EQ(test::read_bytes(archive), archive_bytes);
  // The system's reason alone, not MuPDF's "cannot fwrite: ..." around it.
  EXPECT_EQ(error_text(exported), "PDF operation failed: Failed to save PDF: File too large");
  EXPECT_FALSE(fs::exists(s.tmp.path() / "out.pdf"));
  for (const auto& e : fs::directory_iterator(s.tmp.path()))
    EXPECT_EQ(e.path().filename().string().find("kvtmp-"), std::string::npos) << e.path();
}

// Ids that clean to one file name ("a b", "a_b") keep their own PDFs in both containers.
TEST(HostileInput, IdsWithOneStemKeepTheirOwnPdfs) {
  test::ProjectScene s;
  const Json project = test::project_file({test::pdf_entry("a b", s.a.string()), test::pdf_entry("a_b", s.b.string())});
  fs::path bundle = s.tmp.path() / "bundle";
  fs::create_directories(bundle);
  for (const fs::path& target : {s.tmp.path() / "job.kvn", bundle}) {
    ASSERT_TRUE(s.save("save_project_bundle", target, project).ok) << target;
    Json loaded = s.load("load_project_bundle", target);
    ASSERT_TRUE(loaded.is_object()) << target << ": " << loaded;
    const auto& pdfs = loaded["project"]["pdfs"];
    ASSERT_EQ(pdfs.size(), 2u);
    EXPECT_EQ(test::read_bytes(pdfs[0]["path"].get<std::string>()), test::read_bytes(s.a)) << target;
    EXPECT_EQ(test::read_bytes(pdfs[1]["path"].get<std::string>()), test::read_bytes(s.b)) << target;
  }
}

// An archive saved with ids longer than a file name can hold opens again: each PDF is extracted
// under a name of bounded length, and each id keeps its own PDF.
TEST(HostileInput, LongIdsStillOpen) {
  test::ProjectScene s;
  const std::string ascii(300, 'a');
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";
  const fs::path archive = s.tmp.path() / "job.kvn";
  ASSERT_TRUE(s.save("save_project_bundle", archive,
                     test::project_file({test::pdf_entry(ascii, s.a.string()), test::pdf_entry(accented, s.b.string())}))
                  .ok);
  Json loaded = s.load("load_project_bundle", archive);
  ASSERT_TRUE(loaded.is_object()) << loaded.get<std::string>().substr(0, 200);
  const auto& pdfs = loaded["project"]["pdfs"];
  EXPECT_EQ(test::read_bytes(pdfs[0]["path"].get<std::string>()), test::read_bytes(s.a));
  EXPECT_EQ(test::read_bytes(pdfs[1]["path"].get<std::string>()), test::read_bytes(s.b));
}

// One id given to two PDFs has one place in either container: the save is refused and the saved
// project stays whole and readable. The same entry given twice is packed once.
TEST(HostileInput, TwoPdfsOfOneIdAreRefusedAndTheSavedProjectStays) {
  test::ProjectScene s;
  fs::path bundle = s.tmp.path() / "bundle";
  fs::create_directories(bundle);
  const Json good = s.two_pdfs();
  const Json repeated = test::project_file({test::pdf_entry("doc-a", s.a.string()), test::pdf_entry("doc-a", s.a.string())});
  const Json clashing = test::project_file({test::pdf_entry("doc-a", s.a.string()), test::pdf_entry("doc-a", s.b.string())});
  for (const fs::path& target : {s.tmp.path() / "job.kvn", bundle}) {
    ASSERT_TRUE(s.save("save_project_bundle", target, good).ok) << target;
    const fs::path saved = fs::is_directory(target) ? target / "project.json" : target;
    const std::string before = test::read_bytes(saved);
    EXPECT_EQ(error_text(s.save("save_project_bundle", target, clashing)),
              "Cannot save the project: two of its PDFs have the id doc-a")
        << target;
    EXPECT_EQ(test::read_bytes(saved), before) << target;
    ASSERT_TRUE(s.load("load_project_bundle", target).is_object()) << target;

    ASSERT_TRUE(s.save("save_project_bundle", target, repeated).ok) << target;
    Json loaded = s.load("load_project_bundle", target);
    ASSERT_TRUE(loaded.is_object()) << target << ": " << loaded;
    for (const auto& pdf : loaded["project"]["pdfs"])
      EXPECT_EQ(test::read_bytes(pdf["path"].get<std::string>()), test::read_bytes(s.a)) << target;
  }
}

// What a killed run left (its process is gone) goes at the next save; a live process's stays.
TEST(HostileInput, StaleTemporariesOfKilledRunsAreRemoved) {
  test::ProjectScene s;
  const pid_t child = test::ended_process_id();
  ASSERT_GT(child, 0);
  const fs::path target = s.tmp.path() / "job.kvn";
  const fs::path stale = s.tmp.path() / ("job.kvn.kvtmp-" + std::to_string(child) + "-1234abcd");
  const fs::path live = s.tmp.path() / "job.kvn.kvtmp-1-1234abcd";  // process 1 always runs
  test::write_bytes(stale, "half an archive");
  test::write_bytes(live, "being written");
  ASSERT_TRUE(s.save("save_project_bundle", target, test::project_file({})).ok);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
}

TEST(HostileInput, ErrorsCutWhatTheyEcho) {
  test::Harness h;
  const std::string id(1 << 20, 'x');
  Answer a = h.call("get_page_dimensions", dump_json(Json{{"id", id}, {"pageIdx", 0}}));
  ASSERT_FALSE(a.ok);
  EXPECT_LT(a.json.size(), 5000u);
  EXPECT_EQ(error_text(a).rfind("Document not found: xxx", 0), 0u) << error_text(a).substr(0, 100);
  EXPECT_NE(a.json.find("more bytes)"), std::string::npos);
}

}  // namespace
}  // namespace kv
