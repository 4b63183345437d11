/*
 * Follows a document from extraction to a searchable index: pages joined into one text with byte
 * ranges, the index file written and read back, content hashes, and the commands that ingest,
 * search and tell whether an index is outdated. The first tests call the building blocks directly
 * with small inputs. The later ones go through the harness, whose data directory receives an
 * indices folder with one JSON file for each ingested document. They depend on that layout, since
 * several place files there by hand or read them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "file_bytes.h"
#include "ingest/content_hash.h"
#include "ingest/file_bytes.h"
#include "ingest/index_file.h"
#include "ingest/ingestion_service.h"
#include "ingest/log_text.h"
#include "ingest/page_cleanup.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

Extraction with_pages(const std::vector<std::string>& contents, Json metadata = Json::object()) {
  Extraction e;
  // An engaged but empty list differs from no list: without one, the builder falls back to a
  // single page made from the content.
  e.pages.emplace();
  // Extracted pages are numbered from 1, whereas the search commands below count pages from 0.
  for (size_t i = 0; i < contents.size(); ++i) e.pages->push_back({static_cast<int32_t>(i + 1), contents[i]});
  e.metadata = std::move(metadata);
  return e;
}

std::string ranges(const IngestionResult& r) {
  std::string out;
  for (const auto& p : r.pages)
    out += "(" + std::to_string(p.start_offset) + "," + std::to_string(p.end_offset) + ")";
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BuildIngestionResult, OffsetsCountBytesAndTouch) {
  const struct {
    std::vector<std::string> pages;
    std::string ranges;
    size_t text_size;
  } cases[] = {
      {{"abcde", "", "xyz"}, "(0,6)(6,7)(7,11)", 11},
      {{"\xC3\xA9t\xC3\xA9", "a"}, "(0,6)(6,8)", 8},  // "été" is 5 bytes
  };
  // Every page gets a newline inside its range, so the empty page still takes one byte, from 6 to
  // 7, and the next page starts at 7.
  for (const auto& c : cases) {
    auto r = build_ingestion_result("d", with_pages(c.pages));
    EXPECT_EQ(ranges(r), c.ranges);
    EXPECT_EQ(r.text.size(), c.text_size);
    EXPECT_EQ(r.page_count, static_cast<int32_t>(c.pages.size()));
  }
}

TEST(BuildIngestionResult, SinglePageFallbackAndPageCountFromTheMetadata) {
  Extraction whole;
  whole.content = "no pages here";
  auto r = build_ingestion_result("d", whole);
  ASSERT_EQ(r.pages.size(), 1u);
  // The fallback page gets no newline: the range ends at 13, the exact length of the content.
  EXPECT_EQ(ranges(r), "(0,13)");
  EXPECT_EQ(r.text, "no pages here");
  // One page is listed but the metadata says 7, and the metadata wins.
  auto counted = build_ingestion_result("d", with_pages({"a"}, Json{{"pages", {{"total_count", 7}}}}));
  EXPECT_EQ(counted.page_count, 7);
}

// The page count as a file's metadata may carry it: only a count the index's 32-bit field holds
// is taken; any other falls back to the number of pages listed.
TEST(BuildIngestionResult, PageCountsOutsideThirtyTwoBitsAreNotCut) {
  const struct {
    const char* total;  // JSON text of "total_count"
    int32_t page_count;
  } cases[] = {
      {"7", 7},
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2},           // 2^31: negative once cut
      {"4294967301", 2},           // 2^32 + 5: 5 once cut
      {"18446744073709551615", 2},  // 2^64 - 1: -1 once cut
      {"-1", 2},
      {"-4294967295", 2},  // 1 once cut
      {"3.0", 2},
      {"\"9\"", 2},
  };
  // Two pages are listed, so 2 marks the fallback. A count of 0 is in range and is taken, although
  // pages are listed.
  for (const auto& c : cases) {
    // The count is pasted in as JSON text so that the parser gives it its own type: 3.0 stays a
    // float and is refused although its value is whole.
    const Json metadata = Json::parse(std::string(R"({"pages":{"total_count":)") + c.total + "}}");
    EXPECT_EQ(build_ingestion_result("d", with_pages({"a", "b"}, metadata)).page_count, c.page_count) << c.total;
  }
}

TEST(LogText, ElapsedAndQuoted) {
  using std::chrono::nanoseconds;
  const std::pair<int64_t, std::string> times[] = {
      {1500000000, "1.5s"}, {1000000000, "1s"}, {12003000, "12.003ms"}, {850000, "850µs"}, {42, "42ns"}, {0, "0ns"},
      {1234567, "1.234567ms"}};
  // The unit is the largest one that leaves at least 1, and trailing zeros of the fraction are
  // dropped: 12003000 ns is 12.003ms, while 850000 ns stays below a millisecond and is 850µs.
  for (const auto& [ns, text] : times) EXPECT_EQ(elapsed_text(nanoseconds(ns)), text);
  EXPECT_EQ(debug_quoted("a\"b\\c\nd\x1b"), "\"a\\\"b\\\\c\\nd\\u{1b}\"");
}

TEST(PageCleanup, TrimsLinesAndCollapsesEmptyRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {"a  \nb\t\n", "a\nb"}, {"\n\na\n\n\n\nb\n\n", "a\n\nb"}, {"a\r\nb\rc\fd", "a\nb\nc\nd"}, {"  \n \n", ""}};
  // A carriage return with its newline is one line break, and a lone carriage return or form feed
  // is one too. A run of empty lines between text shrinks to one, and those at either end go.
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_page_text(in), out);
}

TEST(ReadIngestionResult, ObjectAndArrayFormsWithTheirErrors) {
  const std::string page = R"({"page_index":0,"text":"a","start_offset":0,"end_offset":2})";
  const struct {
    std::string json;
    std::string error;  // "" = read
  } cases[] = {
      {R"({"doc_id":"d","text":"a\n","pages":[)" + page + R"(],"page_count":1,"metadata":{},"extra":1})", ""},
      {R"({"metadata":{"k":1,"k":2},"page_count":1,"pages":[],"text":"","doc_id":"d"})", ""},
      {R"(["d","a\n",[[0,"a",0,2]],1,null])", ""},
      {R"({"doc_id":"d","pages":[],"page_count":1,"metadata":{}})", "missing field `text`"},
      {R"({"doc_id":"d","text":"","text":"","pages":[],"page_count":1,"metadata":{}})", "duplicate field `text`"},
      {R"({"doc_id":"d","text":"","pages":[{"page_index":0,"page_index":0,"text":"","start_offset":0,"end_offset":0}],"page_count":1,"metadata":{}})",
       "duplicate field `page_index`"},
      {R"(["d","",[],1])", "invalid length 4, expected struct IngestionResult with 5 elements"},
      {R"(["d","",[[0,"",0]],1,{}])", "invalid length 3, expected struct PageText with 4 elements"},
      {R"("text")", "invalid type: string \"text\", expected struct IngestionResult"},
      {R"({"doc_id":"d","text":"","pages":[{"page_index":0,"text":"","start_offset":-1,"end_offset":0}],"page_count":1,"metadata":{}})",
       "invalid value: integer `-1`, expected u64"},
  };
  // The object form takes its fields in any order, ignores unknown ones and allows repeats inside
  // the metadata, but refuses a repeat of its own fields. The array form goes by position, so its
  // length must match exactly.
  for (const auto& c : cases) {
    // The parse itself must succeed even for the bad cases: the errors under test come from
    // reading the parsed value into the structure.
    auto parsed = parse_json_checked(c.json);
    ASSERT_TRUE(parsed) << c.json;
    IngestionResult r;
    EXPECT_EQ(read_ingestion_result(*parsed, r).value_or(""), c.error) << c.json;
  }
}

TEST(IndexFile, ReplacedWholeAndNoTemporaryLeftOnFailure) {
  test::TempDir dir;
  const fs::path file = index_file_path(dir.path(), "d");
  ASSERT_TRUE(write_index_file(file, "first"));
  ASSERT_TRUE(write_index_file(file, "second"));
  EXPECT_EQ(slurp(file), "second");
  const fs::path blocked = index_file_path(dir.path(), "blocked");
  // The directory is not empty, so renaming a file onto it cannot succeed. The failure therefore
  // comes after the temporary file may exist, which is when a leftover could appear.
  fs::create_directories(blocked / "inside");  // a directory where the file should go: rename fails
  EXPECT_FALSE(write_index_file(blocked, "x"));
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) entries += e.path().extension() == ".tmp";
  EXPECT_EQ(entries, 0u);
}

// The index of a document id as long as a file name allows is written and replaced, and leaves
// no temporary behind.
TEST(IndexFile, LongestDocumentIdsAreWritten) {
  test::TempDir dir;
  // Made before the limit is asked for, because pathconf needs an existing path to answer for its
  // file system.
  fs::create_directories(dir.path() / "indices");
  const std::size_t limit = static_cast<std::size_t>(::pathconf((dir.path() / "indices").c_str(), _PC_NAME_MAX));
  // The extension takes 5 bytes, so the first id fills the file name to the limit; a temporary
  // name made by adding to it would be too long. Where the limit is 255, the ids are 250, 240 and
  // 240 bytes long.
  for (const std::size_t id_bytes : {limit - 5, limit - 15, std::size_t{240}}) {
    const std::string id(id_bytes, 'd');
    const fs::path file = index_file_path(dir.path(), id);
    // The second write replaces an existing file, so both creating and replacing are tried at each
    // length.
    for (const char* json : {"first", "second"}) {
      const auto written = write_index_file(file, json);
      EXPECT_TRUE(written) << id_bytes << ": " << (written ? "" : written.error());
      EXPECT_EQ(slurp(file), json) << id_bytes;
    }
  }
  for (const auto& e : fs::directory_iterator(dir.path() / "indices"))
    EXPECT_EQ(e.path().extension(), ".json") << e.path();
}

// The hash of a file read in pieces is the hash of its bytes whole, wherever the pieces end; the
// length counts, so bytes that differ only by trailing zeros differ.
TEST(ContentHash, PiecesOfAnySizeGiveTheWholeHash) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 131 + 7) % 251);
  const std::string whole = content_hash(bytes);
  // The sizes around 8 end pieces at shifting positions, and the full size feeds everything in one
  // update.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                            std::size_t{1000}, bytes.size()}) {
    ContentHasher h;
    // The last piece may be shorter, as substr stops at the end: with pieces of 7, the 3000 bytes
    // end in a piece of 4.
    for (std::size_t at = 0; at < bytes.size(); at += piece) h.update(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(h.finish(), whole) << piece;
  }
  // The explicit length keeps the zero byte, which a plain literal would lose when converted to a
  // string.
  EXPECT_NE(content_hash("abc"), content_hash(std::string("abc\0", 4)));
  EXPECT_NE(content_hash(""), content_hash(std::string(8, '\0')));
  EXPECT_NE(content_hash(bytes.substr(1)), whole);
  EXPECT_EQ(whole.size(), 32u);
}

// A file longer than the pieces it is read in hashes as its bytes do; what is not a regular file
// is refused before any read.
TEST(ContentHash, FilesAreHashedAsRead) {
  test::TempDir dir;
  // This is 2.5 MiB and 3 bytes, so the size is no multiple of a power-of-two piece and the last
  // read is a short one.
  std::string bytes(5 * 1024 * 1024 / 2 + 3, '\0');
  // The cast keeps bits 24 to 31 of the product, so the bytes vary along the file and a piece lost
  // or read out of order would change the hash.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
  const fs::path file = dir.path() / "plan.pdf";
  test::write_bytes(file, bytes);
  auto hashed = hash_ingest_file(file);
  ASSERT_TRUE(hashed) << hashed.error();
  EXPECT_EQ(*hashed, content_hash(bytes));
  auto head = read_ingest_head(file, 1024);
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(*head, bytes.substr(0, 1024));
  EXPECT_EQ(read_ingest_head(dir.path() / "missing.pdf", 8).error(), "No such file or directory (os error 2)");
  // The directory exists and can be opened for reading on Linux, so the refusal must name what it
  // is rather than report it missing.
  EXPECT_EQ(hash_ingest_file(dir.path()).error(), "Is a directory (os error 21)");
}

TEST(IngestFile, MixedDocumentWritesTheSameJsonItAnswersAndHitsTheCacheAgain) {
  test::TempDir dir;
  test::Harness h(dir.path());
  const std::string args = dump_json(Json{{"id", "mixed-doc"}, {"path", test::fixture("mixed.pdf")}});
  auto first = h.call("ingest_file", args);
  ASSERT_TRUE(first.ok) << first.json;
  // The answer and the stored index must match byte for byte, not just as parsed values.
  EXPECT_EQ(slurp(dir.path() / "indices" / "mixed-doc.json"), first.json);
  Json result = Json::parse(first.json);
  ASSERT_EQ(result["pages"].size(), 3u);
  EXPECT_EQ(result["page_count"], 3);
  const std::string scanned = result["pages"][2]["text"];
  // Text read from an image may differ in spacing or single letters, so the scanned page is
  // searched for words, while the text page above it is compared whole.
  EXPECT_NE(scanned.find("FLOOR"), std::string::npos) << scanned;
  EXPECT_NE(scanned.find("A-101"), std::string::npos) << scanned;
  EXPECT_EQ(result["pages"][0]["text"], "Alpha page one");

  // Capture starts after the first ingestion, so the cache message can only come from the second.
  testing::internal::CaptureStdout();
  auto second = h.call("ingest_file", args);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(second.json, first.json);
  EXPECT_NE(log.find("Ingestion: Extraction answered from the result cache"), std::string::npos) << log;

  Json found = h.value("search_index", R"({"docId":"mixed-doc","pageIdx":2,"query":"sheet"})");
  ASSERT_EQ(found["matches"].size(), 1u);
  const auto start = result["pages"][2]["start_offset"].get<uint64_t>();
  // The offset counts from the start of the page, not of the joined text. The check after it shows
  // that the page starts above 0, without which the two could not be told apart.
  EXPECT_EQ(found["matches"][0]["char_offset"].get<uint64_t>(), scanned.find("SHEET"));
  EXPECT_GT(start, 0u);
}

TEST(IngestFile, TurnedSheetsAreReadTheRightWayUp) {
  test::TempDir dir;
  test::Harness h(dir.path());
  const Json args{{"id", "turned"}, {"path", test::fixture("cad_lights_turned.pdf")}};
  auto answer = h.call("ingest_file", dump_json(args));
  ASSERT_TRUE(answer.ok) << answer.json;
  Json result = Json::parse(answer.json);
  ASSERT_EQ(result["pages"].size(), 4u);
  // Page n of the fixture is the sheet turned by n times 90 degrees, and each must yield the same
  // two phrases.
  for (int turns = 0; turns < 4; ++turns) {
    const std::string text = result["pages"][turns]["text"];
    EXPECT_NE(text.find("PLAN - LEVEL 1"), std::string::npos) << turns * 90 << " degrees: " << text;
    EXPECT_NE(text.find("OFFICE 101"), std::string::npos) << turns * 90 << " degrees: " << text;
  }
}

TEST(IngestFile, RefusedIdsAndFailuresWriteNothing) {
  test::TempDir dir;
  test::Harness h(dir.path());
  const std::string pdf = test::fixture("text.pdf");
  const struct {
    Json args;
    std::string error_start;
  } cases[] = {
      {{{"id", "a/b"}, {"path", pdf}}, "Internal error: Invalid document id"},
      {{{"id", "a\\b"}, {"path", pdf}}, "Internal error: Invalid document id"},
      {{{"id", std::string("a\0b", 3)}, {"path", pdf}}, "Internal error: Invalid document id"},
      {{{"id", ""}, {"path", pdf}}, "Internal error: Invalid document id"},
      {{{"id", "d"}, {"path", "/no/such.pdf"}}, "Internal error: File not found: /no/such.pdf"},
      {{{"id", "d"}, {"path", test::fixture("garbage.pdf")}}, "Internal error: Extraction failed: "},
  };
  for (const auto& c : cases) {
    auto a = h.call("ingest_file", dump_json(c.args));
    EXPECT_FALSE(a.ok);
    // Searching backwards from position 0 matches only at the start, so this is a prefix test. The
    // extraction error goes on with details that are not fixed here.
    EXPECT_EQ(Json::parse(a.json).get<std::string>().rfind(c.error_start, 0), 0u) << a.json;
  }
  // All cases share one data directory, so a single check at the end covers every one of them.
  EXPECT_FALSE(fs::exists(dir.path() / "indices"));
}

TEST(IngestFile, AShortTextLayerIsKeptNotReplacedByOcr) {
  test::TempDir dir;
  test::Harness h(dir.path());
  Json r = h.value("ingest_file", dump_json(Json{{"id", "short"}, {"path", test::fixture("short_text.pdf")}}));
  ASSERT_TRUE(r.is_object()) << r;
  // Three characters are enough to count as a text layer, so the page must come back exactly as
  // stored.
  EXPECT_EQ(r["pages"][0]["text"], "A-1");
}

TEST(IngestFile, ImageFilesAreReadByOcr) {
  test::TempDir dir;
  test::Harness h(dir.path());
  Json r = h.value("ingest_file", dump_json(Json{{"id", "img"}, {"path", test::fixture("bench_scan_01.png")}}));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["metadata"]["mime_type"], "image/png");
  EXPECT_NE(r["text"].get<std::string>().find("A-101"), std::string::npos) << r["text"];
}

// A plan reopened under its id may be another revision: its index is outdated only when the
// file's content differs from what the index was built from, whatever its place or time.
TEST(IndexOutdated, OnlyOtherContentThanTheIndexWasBuiltFrom) {
  test::TempDir dir;
  // The data directory is kept apart from the plans, so the copies made below are not mixed up
  // with the index files.
  test::Harness h(dir.path() / "data");
  const fs::path plan = dir.path() / "plan.pdf";
  fs::copy_file(test::fixture("text.pdf"), plan);
  const auto outdated = [&](const std::string& id, const fs::path& file) {
    return h.value("index_outdated", dump_json(Json{{"id", id}, {"path", file.string()}}));
  };
  ASSERT_TRUE(h.call("ingest_file", dump_json(Json{{"id", "d"}, {"path", plan.string()}})).ok);
  const fs::path moved = dir.path() / "extracted-again.pdf";
  fs::copy_file(plan, moved);
  const fs::path revised = dir.path() / "revised.pdf";
  fs::copy_file(test::fixture("letter.pdf"), revised);
  fs::create_directories(dir.path() / "data" / "indices");
  // This index is complete and readable but its metadata names no source, so there is nothing to
  // compare the plan with and it counts as outdated. The temporary stream closes at the end of the
  // statement, so the bytes are on file before any command reads them.
  std::ofstream(dir.path() / "data" / "indices" / "old.json")
      << R"({"doc_id":"old","text":"","pages":[],"page_count":1,"metadata":{}})";
  std::ofstream(dir.path() / "data" / "indices" / "broken.json") << R"({"doc_id":"broken","te)";

  const struct {
    const char* name;
    std::string id;
    fs::path file;
    bool outdated;
  } cases[] = {
      {"the file it was built from", "d", plan, false},
      {"the same bytes at another place", "d", moved, false},
      {"another revision", "d", revised, true},
      {"a file that is gone", "d", dir.path() / "gone.pdf", false},
      {"no index on this machine", "never", plan, true},
      {"no index and no file", "never", dir.path() / "gone.pdf", false},
      {"an index that records no source", "old", plan, true},
      {"an index that no longer reads", "broken", plan, true},
      {"an id that names no index file", "../d", revised, false},
  };
  // A missing plan is not called outdated, with or without an index, as there is nothing to
  // rebuild from. An id that cannot name an index file is also answered with false, even though
  // the file exists.
  for (const auto& c : cases) EXPECT_EQ(outdated(c.id, c.file), c.outdated) << c.name;

  // Touched without a change: the hash, not the time, decides. Rebuilt from the revision: current.
  fs::last_write_time(plan, fs::last_write_time(plan) + std::chrono::hours(1));
  EXPECT_EQ(outdated("d", plan), false) << "touched";
  // Same path and same id as before, so only the content tells the revision apart.
  fs::copy_file(revised, plan, fs::copy_options::overwrite_existing);
  EXPECT_EQ(outdated("d", plan), true) << "revised in place";
  // Ingesting again under the same id must record the new content as the source; an index still
  // tied to the old bytes would stay outdated.
  ASSERT_TRUE(h.call("ingest_file", dump_json(Json{{"id", "d"}, {"path", plan.string()}})).ok);
  EXPECT_EQ(outdated("d", plan), false) << "rebuilt";
}

TEST(SearchIndexCommand, MissingBrokenAndUnsafe) {
  test::TempDir dir;
  test::Harness h(dir.path());
  // A document without an index is an empty result, not an error, and an id that tries to leave
  // the folder gets the same answer.
  EXPECT_EQ(h.call("search_index", R"({"docId":"never","pageIdx":0,"query":"a"})").json,
            R"({"doc_id":"never","matches":[]})");
  EXPECT_EQ(h.call("search_index", R"({"docId":"../x","pageIdx":0,"query":"a"})").json,
            R"({"doc_id":"../x","matches":[]})");
  fs::create_directories(dir.path() / "indices");
  // Cut off inside a string, as a partly written file would be. Only the failure is checked, not
  // its wording.
  std::ofstream(dir.path() / "indices" / "half.json") << R"({"doc_id":"half","text":"ab)";
  auto a = h.call("search_index", R"({"docId":"half","pageIdx":0,"query":"a"})");
  EXPECT_FALSE(a.ok);
  // These bytes are neither UTF-8 nor JSON, and the encoding error is the one that must be
  // reported.
  std::ofstream(dir.path() / "indices" / "bad.json") << "\xFF\xFE";
  EXPECT_EQ(h.call("search_index", R"({"docId":"bad","pageIdx":0,"query":"a"})").json,
            R"("stream did not contain valid UTF-8")");
}

}  // namespace
}  // namespace kv
