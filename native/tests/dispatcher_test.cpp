/*
 * Sends commands by name with JSON arguments and compares the JSON answers as exact text, failures
 * included. Most tests call through a harness and reach into its state to prepare a path or a
 * poisoned lock. One test builds its own dispatcher over bodies that throw, and waits for the
 * answer through a promise.
 */
#include <gtest/gtest.h>

#include <future>
#include <new>

#include "test_support.h"

namespace kv {
namespace {

TEST(Dispatcher, TableHoldsEveryCommandOnce) {
  auto table = command_table();
  EXPECT_EQ(table.size(), 43u);
  // Each pair is compared once, so a name registered twice is found even when the count is right.
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].name, table[j].name);
}

// Names match by exact case, and error texts are JSON strings with their quotes. An unknown
// document is an error when its page is asked for, but a prefetch for it answers null as a
// success.
TEST(Dispatcher, AnswersAndErrors) {
  test::Harness h;
  struct Case {
    const char* name;
    const char* args;
    bool ok;
    const char* json;
  } cases[] = {
      {"no_such_command", "{}", false, R"("Command no_such_command not found")"},
      {"Open_File", "{}", false, R"("Command Open_File not found")"},
      {"has_ocr_support", "{}", true, "true"},
      {"diagnostic_log", R"({"level":"info","message":"hello"})", true, "null"},
      {"take_pending_open_path", "{}", true, "null"},
      {"get_page_dimensions", R"({"id":"d","pageIdx":1.5})", false,
       R"("invalid args `pageIdx` for command `get_page_dimensions`: invalid type: floating point `1.5`, expected i32")"},
      {"get_page_dimensions", R"({"id":"d","pageIdx":"1"})", false,
       R"("invalid args `pageIdx` for command `get_page_dimensions`: invalid type: string \"1\", expected i32")"},
      {"get_page_dimensions", R"({"id":"nope","pageIdx":0})", false, R"("Document not found: nope")"},
      {"get_page_image_bytes", R"({"id":"nope","pageNumber":0,"zoom":1})", false, R"("Document not found: nope")"},
      {"prefetch_pages", R"({"id":"nope","pages":[0,1],"zoom":3})", true, "null"},
      {"prefetch_thumbnails", R"({"id":"nope","pages":[0],"zoom":0.15})", true, "null"},
      {"open_file", R"({"id":"d"})", false,
       R"("invalid args `path` for command `open_file`: command open_file missing required key path")"},
  };
  for (const auto& c : cases) {
    Answer a = h.call(c.name, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.name << " " << c.args;
    EXPECT_EQ(a.json, c.json) << c.name << " " << c.args;
  }
}

// A body that throws is answered once with a plain text; the library's own text is only logged.
TEST(Dispatcher, ThrowingBodiesAnswerPlainTexts) {
  // State and runtime are declared before the dispatcher that is given them, so they are destroyed
  // after it.
  AppState state;
  Runtime runtime;
  // Taking a substring from position 1 of an empty string throws std::out_of_range, which gets the
  // general text; running out of memory has a text of its own. The two bodies also cover both the
  // Now and the Task mode.
  std::vector<CommandSpec> table{
      {"throws_length", CommandMode::Now, [](ArgReader&, CommandEnv&) -> CommandResult { return Json(std::string().substr(1)); }},
      {"throws_alloc", CommandMode::Task, [](ArgReader&, CommandEnv&) -> CommandResult { throw std::bad_alloc(); }},
  };
  Dispatcher dispatcher(state, std::make_shared<test::RecordingAppHandle>(), runtime, std::move(table));
  const std::pair<const char*, const char*> cases[] = {
      {"throws_length", R"x("Internal error: the command failed unexpectedly (details are in the log)")x"},
      {"throws_alloc", R"("Internal error: out of memory")"},
  };
  for (const auto& [name, json] : cases) {
    // A promise accepts one value, so each case needs a new one. Waiting on its future works
    // whether the callback runs during dispatch or later on another thread.
    std::promise<Answer> answered;
    dispatcher.dispatch(name, "{}", [&](Answer a) { answered.set_value(std::move(a)); });
    const Answer a = answered.get_future().get();
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.json, json) << name;
  }
}

TEST(Dispatcher, PendingOpenPathIsTakenOnceAndPoisonReadsAsEmpty) {
  test::Harness h;
  *h.state.pending_open_path.lock() = "/plans/job.kvn";
  EXPECT_EQ(h.call("take_pending_open_path", "{}").json, R"("/plans/job.kvn")");
  EXPECT_EQ(h.call("take_pending_open_path", "{}").json, "null");
  *h.state.pending_open_path.lock() = "/plans/other.kvn";
  // A path was stored just before, so the null that follows comes from the poison and not from an
  // empty slot.
  h.state.pending_open_path.mark_poisoned();
  EXPECT_EQ(h.call("take_pending_open_path", "{}").json, "null");
}

// Here poison is an error, unlike for the pending path. No document "d" was opened, so the answer
// also shows that the lock is checked before the lookup, which would have said that the document
// was not found.
TEST(Dispatcher, PoisonedRegistryAnswersStateLock) {
  test::Harness h;
  h.state.documents.mark_poisoned();
  EXPECT_EQ(h.call("get_page_dimensions", R"({"id":"d","pageIdx":0})").json, R"("Failed to acquire state lock")");
}

}  // namespace
}  // namespace kv
