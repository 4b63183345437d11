// Ingestions of one document that overlap: the same PDF added twice, asked again while it runs,
// cancelled, or replaced on disk meanwhile. Every page is read once per content, and the index
// and every answer end up reflecting the file as it is now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "file_bytes.h"
#include "ingest/document_extractor.h"
#include "ingest/extraction_journal.h"
#include "ingest/index_file.h"
#include "ingest/ingestion_runs.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kScanPages = 20;
const std::string kCancelled = "Internal error: Extraction failed: cancelled";

// The twenty scanned sheets with a comment naming the copy appended: content of its own, so that
// no result cached for another copy answers it.
void write_own_scan_set(const fs::path& where) {
  test::write_bytes(where, test::read_bytes(test::fixture("bench_scan_20.pdf")) + "\n% " + where.string() + "\n");
}

// Replaced as an editor saves: a new file renamed over the old one.
void replace_file(const fs::path& file, const std::string& with) {
  const fs::path next = file.string() + ".next";
  fs::copy_file(with, next, fs::copy_options::overwrite_existing);
  fs::rename(next, file);
}

uint64_t pages_read() { return DocumentExtractor::shared().pages_read(); }

// Standard output into a file that can be read while the ingestions write their log lines.
class StdoutLog {
 public:
  explicit StdoutLog(fs::path file) : file_(std::move(file)) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~StdoutLog() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  StdoutLog(const StdoutLog&) = delete;
  StdoutLog& operator=(const StdoutLog&) = delete;
  std::string text() const { return test::read_bytes(file_); }

 private:
  fs::path file_;
  int saved_ = -1;
};

void wait_until(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(done()) << "gave up waiting";
}

template <class T>
bool answered(std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::future<Answer> ingest(test::Harness& h, const std::string& id, const fs::path& path) {
  const std::string args = dump_json(Json{{"id", id}, {"path", path.string()}});
  return std::async(std::launch::async, [&h, args] { return h.call("ingest_file", args); });
}

// Starts the first ingestion, and the second once the first is reading pages.
std::pair<Answer, Answer> overlapping(test::Harness& h, const std::string& first_id, const fs::path& first_path,
                                      const std::string& second_id, const fs::path& second_path,
                                      const std::function<void()>& meanwhile = [] {}) {
  const uint64_t before = pages_read();
  auto first = ingest(h, first_id, first_path);
  wait_until([&] { return pages_read() > before; });
  EXPECT_FALSE(answered(first)) << "the first ingestion ended before the second was asked";
  meanwhile();
  auto second = ingest(h, second_id, second_path);
  return {first.get(), second.get()};
}

std::size_t page_count(const Answer& a) { return a.ok ? Json::parse(a.json)["pages"].size() : 0; }

class ConcurrentIngestion : public testing::Test {
 protected:
  test::TempDir dir;
  const fs::path data = dir.path() / "data";
  test::Harness h{data};
};

TEST_F(ConcurrentIngestion, ADocumentAskedTwiceAtOnceIsReadOnce) {
  const struct {
    const char* what;
    std::string first_id, second_id;
    bool copy;  // the second asks for a copy of the file at another place
  } cases[] = {
      {"the same document asked again", "set", "set", false},
      {"one file added twice", "first", "second", false},
      {"two copies of one file", "first", "second", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(++n) + "-";
    const fs::path pdf = dir.path() / (tag + "set.pdf"), copy = dir.path() / (tag + "copy.pdf");
    write_own_scan_set(pdf);
    fs::copy_file(pdf, copy);
    const uint64_t before = pages_read();
    const auto [first, second] = overlapping(h, tag + c.first_id, pdf, tag + c.second_id, c.copy ? copy : pdf);
    ASSERT_TRUE(first.ok) << first.json;
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_EQ(pages_read() - before, kScanPages) << "pages read";
    EXPECT_EQ(page_count(first), kScanPages);
    EXPECT_EQ(test::read_bytes(index_file_path(data, tag + c.first_id)), first.json);
    EXPECT_EQ(test::read_bytes(index_file_path(data, tag + c.second_id)), second.json);
    if (c.first_id == c.second_id) {
      EXPECT_EQ(first.json, second.json);
    }
    EXPECT_EQ(Json::parse(second.json)["doc_id"], tag + c.second_id);
    EXPECT_EQ(Json::parse(first.json)["text"], Json::parse(second.json)["text"]);
  }
}

// A cancel stops the ingestions of its document only: one that shares the extraction with another
// document's leaves it to that one, which goes on to read every page once.
TEST_F(ConcurrentIngestion, ACancelStopsOnlyTheDocumentCancelled) {
  const struct {
    const char* what;
    std::string first_id, second_id, cancelled_id;
    const char* cancel_answer;
    const char* interrupted;  // the cancelled document's: its extraction's pages kept to go on from
  } cases[] = {
      {"both requests of one document", "set", "set", "set", "2", "true"},
      {"the first of two documents, whose extraction the second joined", "first", "second", "first", "1", "true"},
      {"the second of two documents, which only waited", "first", "second", "second", "1", "false"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(++n) + "-";
    const fs::path pdf = dir.path() / (tag + "set.pdf");
    write_own_scan_set(pdf);
    const uint64_t before = pages_read();
    StdoutLog log(dir.path() / (tag + "log"));
    auto first = ingest(h, tag + c.first_id, pdf);
    wait_until([&] { return pages_read() > before; });
    auto second = ingest(h, tag + c.second_id, pdf);
    wait_until([&] { return log.text().find("Ingestion: Joined the ") != std::string::npos; });
    ASSERT_FALSE(answered(first)) << "the first ingestion ended before the second joined it";
    EXPECT_EQ(h.call("cancel_ingestion", dump_json(Json{{"id", tag + c.cancelled_id}})).json, c.cancel_answer);
    const Answer answers[] = {first.get(), second.get()};
    const std::string ids[] = {tag + c.first_id, tag + c.second_id};
    bool any_finished = false;
    for (int i = 0; i < 2; ++i) {
      const fs::path index = index_file_path(data, ids[i]);
      if (ids[i] == tag + c.cancelled_id) {
        ASSERT_FALSE(answers[i].ok) << answers[i].json;
        EXPECT_EQ(Json::parse(answers[i].json), kCancelled);
        EXPECT_FALSE(fs::exists(index));
        EXPECT_EQ(h.call("ingestion_interrupted", dump_json(Json{{"id", ids[i]}})).json, c.interrupted);
      } else {
        ASSERT_TRUE(answers[i].ok) << answers[i].json;
        EXPECT_EQ(page_count(answers[i]), kScanPages);
        EXPECT_EQ(test::read_bytes(index), answers[i].json);
        any_finished = true;
      }
    }
    if (any_finished) EXPECT_EQ(pages_read() - before, kScanPages) << "pages read";
    else EXPECT_LT(pages_read() - before, kScanPages) << "every page was read after the cancel";
  }
}

// A plan replaced on disk while its first ingestion reads it: the ingestion asked for the new file
// stops the old one, which answers what the new one answers, and the index is of the new file.
TEST_F(ConcurrentIngestion, AFileReplacedDuringItsIngestionIsIndexedAsItIsNow) {
  const fs::path pdf = dir.path() / "plan.pdf";
  write_own_scan_set(pdf);
  const uint64_t before = pages_read();
  const auto [first, second] =
      overlapping(h, "plan", pdf, "plan", pdf, [&] { replace_file(pdf, test::fixture("mixed.pdf")); });
  ASSERT_TRUE(first.ok) << first.json;
  ASSERT_TRUE(second.ok) << second.json;
  EXPECT_EQ(page_count(second), 3u);
  EXPECT_EQ(Json::parse(second.json)["pages"][0]["text"], "Alpha page one");
  EXPECT_EQ(first.json, second.json);
  EXPECT_EQ(test::read_bytes(index_file_path(data, "plan")), second.json);
  EXPECT_EQ(h.call("index_outdated", dump_json(Json{{"id", "plan"}, {"path", pdf.string()}})).json, "false");
  EXPECT_LT(pages_read() - before, kScanPages + 3) << "the replaced file was read to its end";
  EXPECT_FALSE(fs::exists(extraction_journal_path(index_file_path(data, "plan"))));
}

// Requests for a file that cannot be extracted at the same moment: each gets the failure, and
// neither an index nor a journal is left.
TEST_F(ConcurrentIngestion, AFailingDocumentAskedTwiceAtOnceFailsForBoth) {
  const struct {
    const char* what;
    std::string path;
    const char* error_start;
  } cases[] = {
      {"not a PDF", test::fixture("garbage.pdf"), "Internal error: Extraction failed: "},
      {"a PDF locked by a password", test::fixture("encrypted.pdf"), "Internal error: Extraction failed: "},
      {"gone", (dir.path() / "gone.pdf").string(), "Internal error: File not found: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::future<Answer> asked[] = {ingest(h, "doc", c.path), ingest(h, "doc", c.path), ingest(h, "other", c.path)};
    for (auto& a : asked) {
      const Answer answer = a.get();
      ASSERT_FALSE(answer.ok) << answer.json;
      EXPECT_EQ(Json::parse(answer.json).get<std::string>().rfind(c.error_start, 0), 0u) << answer.json;
    }
    EXPECT_FALSE(fs::exists(data / "indices" / "doc.json"));
    EXPECT_FALSE(fs::exists(extraction_journal_path(index_file_path(data, "doc"))));
  }
  // The document ingests once the file is one.
  const fs::path pdf = dir.path() / "now-a-plan.pdf";
  fs::copy_file(test::fixture("text.pdf"), pdf);
  EXPECT_TRUE(h.call("ingest_file", dump_json(Json{{"id", "doc"}, {"path", pdf.string()}})).ok);
}

using Turn = IngestionRuns::Request::Turn;

std::string text_of(const std::optional<IngestionRuns::Answer>& a) {
  if (!a) return "(none)";
  return *a ? dump_json(**a) : "error: " + a->error();
}

bool stopped(const IngestionRuns::Request& r) { return r.stop_token().stop_requested(); }

// Those that ask while a document's ingestion runs answer what it answers, a failure as well as a
// result; another document with the same content leads its own (the extractor shares the work).
TEST(IngestionRuns, RequestsForTheSameContentTakeTheLeadersAnswer) {
  IngestionRuns runs;
  const IngestionRuns::Answer answers[] = {Json{{"pages", 3}}, unexpected(std::string("Internal error: Extraction failed: broken"))};
  for (const auto& answer : answers) {
    SCOPED_TRACE(text_of(answer));
    IngestionRuns::Request lead(runs, "d"), follower(runs, "d"), other_document(runs, "e");
    EXPECT_EQ(lead.admit("k"), Turn::Lead);
    EXPECT_EQ(follower.admit("k"), Turn::Follow);
    EXPECT_EQ(other_document.admit("k"), Turn::Lead);
    EXPECT_TRUE(lead.settle());
    lead.end_lead(answer);
    EXPECT_EQ(text_of(follower.answer()), text_of(answer));
    other_document.end_lead(Json("e"));
  }
}

// The file changed twice while its first ingestion ran: the newest request supersedes every older
// one, leads once the first has stopped, and its answer is everyone's.
TEST(IngestionRuns, NewerContentSupersedesAndAnswersForTheOlder) {
  IngestionRuns runs;
  IngestionRuns::Request first(runs, "d"), follower(runs, "d"), second(runs, "d"), newest(runs, "d");
  ASSERT_EQ(first.admit("a"), Turn::Lead);
  ASSERT_EQ(follower.admit("a"), Turn::Follow);
  auto second_turn = std::async(std::launch::async, [&] { return second.admit("b"); });
  wait_until([&] { return stopped(first); });
  EXPECT_TRUE(first.superseded());
  EXPECT_FALSE(first.settle()) << "a superseded result must not be written";
  auto newest_turn = std::async(std::launch::async, [&] { return newest.admit("c"); });
  // The second had not led yet: it only waits for the newest's answer.
  EXPECT_EQ(second_turn.get(), Turn::Follow);
  EXPECT_TRUE(second.superseded());
  EXPECT_FALSE(answered(newest_turn)) << "led while the first still read pages";
  first.end_lead(std::nullopt);
  ASSERT_EQ(newest_turn.get(), Turn::Lead);
  EXPECT_FALSE(stopped(newest));
  newest.end_lead(Json("c"));
  for (auto* r : {&first, &follower, &second}) EXPECT_EQ(text_of(r->answer()), "\"c\"");
}

// A result being written is not superseded: the newer request waits for it to end, then leads.
TEST(IngestionRuns, AResultBeingWrittenIsNotSuperseded) {
  IngestionRuns runs;
  IngestionRuns::Request writing(runs, "d"), follower(runs, "d"), newer(runs, "d");
  ASSERT_EQ(writing.admit("a"), Turn::Lead);
  ASSERT_EQ(follower.admit("a"), Turn::Follow);
  ASSERT_TRUE(writing.settle());
  auto newer_turn = std::async(std::launch::async, [&] { return newer.admit("b"); });
  EXPECT_FALSE(answered(newer_turn));
  writing.end_lead(Json("a"));
  EXPECT_EQ(newer_turn.get(), Turn::Lead);
  EXPECT_FALSE(writing.superseded());
  EXPECT_EQ(text_of(follower.answer()), "\"a\"");
  newer.end_lead(Json("b"));
}

// A cancel reaches every request of the document, whatever its part, and none of another; one that
// comes after it does not follow the cancelled lead but leads once that has ended.
TEST(IngestionRuns, ACancelReachesEveryRequestOfItsDocument) {
  IngestionRuns runs;
  EXPECT_EQ(runs.cancel("d"), 0);
  IngestionRuns::Request lead(runs, "d"), follower(runs, "d"), not_admitted(runs, "d"), other(runs, "e");
  ASSERT_EQ(lead.admit("k"), Turn::Lead);
  ASSERT_EQ(follower.admit("k"), Turn::Follow);
  ASSERT_EQ(other.admit("k"), Turn::Lead);
  EXPECT_EQ(runs.cancel("d"), 3);
  EXPECT_TRUE(stopped(lead));
  EXPECT_TRUE(lead.cancelled());
  EXPECT_FALSE(stopped(other));
  EXPECT_EQ(text_of(follower.answer()), "(none)");
  EXPECT_EQ(not_admitted.admit("k"), Turn::Cancelled);

  IngestionRuns::Request later(runs, "d");
  auto later_turn = std::async(std::launch::async, [&] { return later.admit("k"); });
  EXPECT_FALSE(answered(later_turn));
  lead.end_lead(unexpected(std::string("Internal error: Extraction failed: cancelled")));
  EXPECT_EQ(later_turn.get(), Turn::Lead);
  EXPECT_FALSE(stopped(later));
  later.end_lead(Json("k"));
  other.end_lead(Json("e"));
}

// One that leads and ends without a word (an exception on its way) does not leave its followers
// waiting for ever.
TEST(IngestionRuns, FollowersOfALeadThatVanishedAreAnswered) {
  IngestionRuns runs;
  IngestionRuns::Request follower(runs, "d");
  {
    IngestionRuns::Request lead(runs, "d");
    ASSERT_EQ(lead.admit("k"), Turn::Lead);
    ASSERT_EQ(follower.admit("k"), Turn::Follow);
  }
  EXPECT_EQ(text_of(follower.answer()), "error: Internal error: the ingestion ended early");
}

}  // namespace
}  // namespace kv
