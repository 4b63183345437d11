// An extraction cut short resumes on the next ingestion: pages read before are taken from the
// journal beside the index, never read again, and only the rest are read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <filesystem>
#include <fstream>
#include <thread>

#include "file_bytes.h"
#include "ingest/document_extractor.h"
#include "ingest/extraction_journal.h"
#include "ingest/index_file.h"
#include "test_support.h"

extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(text.substr(at, end - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

std::vector<std::string> page_texts(const Extraction& e) {
  std::vector<std::string> out;
  for (const auto& p : *e.pages) out.push_back(p.content);
  return out;
}

// Extracts with a fresh extractor (no result cache shared with another run) and the journal.
std::vector<std::string> extract_with(const fs::path& pdf, const fs::path& journal) {
  DocumentExtractor extractor;
  auto r = extractor.extract(pdf, journal);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? page_texts(*r->result) : std::vector<std::string>{};
}

// The journal's lines that record a page read (not the key, not a page begun).
std::vector<std::string> page_lines(const fs::path& journal) {
  std::vector<std::string> out;
  for (const auto& line : lines_of(test::read_bytes(journal.string())))
    if (line.find(R"("page":)") != std::string::npos) out.push_back(line);
  return out;
}

// The journal's key line and its first page line, with that page's text replaced by `marker`,
// then `tail` (a torn line, say).
void cut_journal(const fs::path& journal, const std::string& marker, const std::string& tail) {
  const auto lines = lines_of(test::read_bytes(journal.string()));
  const auto pages = page_lines(journal);
  ASSERT_GE(pages.size(), 1u);
  Json first = Json::parse(pages[0]);
  first["text"] = marker;
  test::write_bytes(journal, lines[0] + "\n" + first.dump() + "\n" + tail);
}

TEST(ExtractionJournal, AnInterruptedExtractionReadsOnlyThePagesNotDone) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "mixed.pdf", journal = dir.path() / "indices" / "doc.json.pages";
  fs::copy_file(test::fixture("mixed.pdf"), pdf);
  const std::vector<std::string> whole = extract_with(pdf, journal);
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(page_lines(journal).size(), 3u);

  const struct {
    const char* what;
    std::string tail;  // after the one page kept
  } cases[] = {{"cut after a whole line", ""}, {"cut inside a line", R"({"page":1,"text":"Beta pa)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cut_journal(journal, "READ BEFORE", c.tail);
    const int kept = Json::parse(page_lines(journal)[0])["page"];
    std::vector<std::string> expected = whole;
    expected[static_cast<size_t>(kept)] = "READ BEFORE";  // taken from the journal, not read again
    EXPECT_EQ(extract_with(pdf, journal), expected);
    // The journal now holds every page, each on a whole line of its own.
    EXPECT_EQ(page_lines(journal).size(), 3u);
    for (const auto& line : lines_of(test::read_bytes(journal.string()))) EXPECT_TRUE(Json::accept(line)) << line;
  }

  // A file changed since is read afresh: the journal of its old content does not count.
  cut_journal(journal, "READ BEFORE", "");
  fs::copy_file(test::fixture("text.pdf"), pdf, fs::copy_options::overwrite_existing);
  const std::vector<std::string> changed = extract_with(pdf, journal);
  ASSERT_EQ(changed.size(), 2u);
  for (const auto& text : changed) EXPECT_EQ(text.find("READ BEFORE"), std::string::npos) << text;
}

// A page that two extractions began and never read (the process died on it both times) is left
// without text on the third, so that a page that crashes the reader cannot stop every opening of
// the project; a page begun once is read again.
TEST(ExtractionJournal, APageTheReaderDiedOnTwiceIsGivenUp) {
  test::TempDir dir;
  const fs::path pdf = dir.path() / "mixed.pdf", journal = dir.path() / "doc.json.pages";
  fs::copy_file(test::fixture("mixed.pdf"), pdf);
  const std::vector<std::string> whole = extract_with(pdf, journal);
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_FALSE(whole[1].empty());
  const std::string key_line = lines_of(test::read_bytes(journal.string()))[0] + "\n";
  const std::string begun = R"({"reading":1})" "\n";

  const struct {
    const char* what;
    std::string after_key;
    bool read;
  } cases[] = {
      {"begun once", begun, true},
      {"begun twice", begun + begun, false},
      {"begun twice, read in between", begun + R"({"page":1,"text":"READ BEFORE"})" "\n" + begun, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_bytes(journal, key_line + c.after_key);
    testing::internal::CaptureStdout();
    const std::vector<std::string> texts = extract_with(pdf, journal);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], whole[0]);
    EXPECT_EQ(texts[2], whole[2]);
    if (c.read) {
      EXPECT_NE(texts[1], "");
      EXPECT_EQ(log.find("Page 2 left without text"), std::string::npos) << log;
    } else {
      EXPECT_EQ(texts[1], "");
      EXPECT_NE(log.find("Ingestion: Page 2 left without text: extraction stopped on it twice"), std::string::npos) << log;
    }
  }
}

// The files under `dir` whose name ends with `suffix`.
std::vector<fs::path> files_ending(const fs::path& dir, const std::string& suffix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(it->path());
  }
  return out;
}

// A journal stays only after an extraction the process did not live through, and only such a
// one is reported cut short: an ingestion that fails, whether the extraction or the write of the
// index, takes the journal it found or made with it, so that it is neither resumed as cut short
// nor its pages begun and never read taken for pages the reader died on.
TEST(ExtractionJournal, AFailedIngestionLeavesNoJournalAndReadsAsNotCutShort) {
  test::TempDir dir;
  const fs::path data = dir.path() / "data";
  test::Harness h(data);
  const fs::path index = index_file_path(data, "d");
  const fs::path journal = extraction_journal_path(index);
  const auto cut_short = [&](const std::string& id) { return h.call("ingestion_interrupted", dump_json(Json{{"id", id}})).json; };
  EXPECT_EQ(cut_short("d"), "false");  // never ingested
  EXPECT_EQ(cut_short("../d"), "false");

  const std::string pdf = test::fixture("mixed.pdf");
  const struct {
    const char* what;
    std::string path;
    bool index_unwritable;
    const char* error_start;
  } cases[] = {
      {"the file is no PDF any more", test::fixture("garbage.pdf"), false, "Internal error: Extraction failed: "},
      {"the file is gone", (dir.path() / "gone.pdf").string(), false, "Internal error: File not found: "},
      {"the index cannot be written", pdf, true, "Internal error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An extraction cut short: its pages are in the journal and no index was written.
    DocumentExtractor fresh;
    ASSERT_TRUE(fresh.extract(pdf, journal));
    test::write_bytes(journal, test::read_bytes(journal.string()) + R"({"reading":1})" "\n" R"({"reading":1})" "\n");
    EXPECT_EQ(cut_short("d"), "true");
    if (c.index_unwritable) fs::create_directories(index / "in-the-way");

    auto answer = h.call("ingest_file", dump_json(Json{{"id", "d"}, {"path", c.path}}));
    ASSERT_FALSE(answer.ok) << answer.json;
    EXPECT_EQ(Json::parse(answer.json).get<std::string>().rfind(c.error_start, 0), 0u) << answer.json;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(cut_short("d"), "false");
    fs::remove_all(index);
  }
}

// The command-line harness is killed in the middle of ingesting a scanned plan set; ingesting
// the document again goes on from the pages it had read, and the journal goes once the index is
// written.
TEST(ExtractionJournal, AnIngestionKilledMidwayResumesWhereItStopped) {
  test::TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  const std::string pdf = test::fixture("scanned_sheet_turned.pdf");
  test::write_bytes(dir.path() / "input", "ingest_file " + Json{{"id", "set"}, {"path", pdf}}.dump() + "\n");

  std::vector<std::string> env_text{"XDG_DATA_HOME=" + data.string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (dir.path() / "input").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string bin = KV_INVOKE_BIN;
  char* argv[] = {bin.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, bin.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Killed as soon as one page is in the journal.
  fs::path journal;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (journal.empty() && std::chrono::steady_clock::now() < give_up) {
    for (const auto& j : files_ending(data, ".json.pages"))
      if (!page_lines(j).empty()) journal = j;
    if (journal.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(journal.empty()) << "no page was recorded";
  const std::size_t read_before = page_lines(journal).size();
  ASSERT_LT(read_before, 4u) << "the ingestion finished before it was killed";
  EXPECT_TRUE(files_ending(data, "set.json").empty());

  const fs::path app_dir = journal.parent_path().parent_path();
  test::Harness h(app_dir);
  testing::internal::CaptureStdout();
  auto answer = h.call("ingest_file", dump_json(Json{{"id", "set"}, {"path", pdf}}));
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_NE(log.find("Ingestion: Resuming an unfinished extraction: "), std::string::npos) << log;
  Json result = Json::parse(answer.json);
  ASSERT_EQ(result["pages"].size(), 4u);
  for (const auto& page : result["pages"])
    EXPECT_NE(page["text"].get<std::string>().find("ELECTRICAL SCHEDULE"), std::string::npos) << page["text"];
  EXPECT_TRUE(fs::exists(index_file_path(app_dir, "set")));
  EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A project closed in the middle of OCR-ing a scanned set: its extraction is cancelled, stops
// reading pages, writes no index and leaves what it read for the next ingestion to go on from.
TEST(ExtractionJournal, ACancelledIngestionStopsAndTheNextGoesOnFromItsPages) {
  test::TempDir dir;
  const fs::path data = dir.path() / "data";
  test::Harness h(data);
  // Content of its own, so that no result cached by an earlier test in the process answers.
  const std::string pdf = (dir.path() / "set.pdf").string();
  test::write_bytes(pdf, test::read_bytes(test::fixture("bench_scan_20.pdf")) + "\n% " + pdf + "\n");
  const auto args = dump_json(Json{{"id", "set"}, {"path", pdf}});
  EXPECT_EQ(h.call("cancel_ingestion", dump_json(Json{{"id", "set"}})).json, "0");  // nothing runs yet

  std::promise<Answer> first;
  std::thread ingesting([&] { first.set_value(h.call("ingest_file", args)); });
  const fs::path index = index_file_path(data, "set");
  const fs::path journal = extraction_journal_path(index);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((!fs::exists(journal) || page_lines(journal).empty()) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string cancelled = h.call("cancel_ingestion", dump_json(Json{{"id", "set"}})).json;
  const Answer answer = first.get_future().get();
  ingesting.join();
  EXPECT_EQ(cancelled, "1");
  ASSERT_FALSE(answer.ok) << answer.json;
  EXPECT_EQ(Json::parse(answer.json), "Internal error: Extraction failed: cancelled");
  EXPECT_FALSE(fs::exists(index));
  ASSERT_TRUE(fs::exists(journal));
  const std::size_t read_before = page_lines(journal).size();
  EXPECT_GE(read_before, 1u);
  EXPECT_LT(read_before, 20u) << "every page was read after the cancel";
  EXPECT_EQ(h.call("ingestion_interrupted", dump_json(Json{{"id", "set"}})).json, "true");

  testing::internal::CaptureStdout();
  auto again = h.call("ingest_file", args);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_NE(log.find("Ingestion: Resuming an unfinished extraction: "), std::string::npos) << log;
  const Json result = Json::parse(again.json);
  ASSERT_EQ(result["pages"].size(), 20u);
  for (const auto& page : result["pages"])
    EXPECT_NE(page["text"].get<std::string>().find("SHEET A-1"), std::string::npos) << page["text"];
  EXPECT_TRUE(fs::exists(index));
  EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
}  // namespace kv
