/*
 * Tests the store that keeps markups by page, from its bounding boxes up to the commands that
 * reach it. Box rules are checked first, since viewport queries depend on them. A long random run
 * then applies the same changes to the real store and to a simple list model and compares both
 * after each step. The remaining tests go through the command harness with JSON arguments and
 * exact answers, covering state carried from one command to the next, rejected arguments, and the
 * lock that refuses further use after a failed change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "markup/markup_state.h"
#include "test_support.h"

namespace kv {
namespace {

// A parse error is recorded as a failure but the markup is still returned, perhaps partly filled.
MarkupData parse_markup(const char* json) {
  MarkupData m;
  EXPECT_FALSE(read_json(Json::parse(json), m));
  return m;
}

// Without any point the box is the unit square, whatever the type. A "count" grows by symbolSize
// on every side, or by 20 when the value is absent or not a number: (100,200) gives 80 to 120 and
// 180 to 220. The type is matched with its case, so "Count" gets no margin. With size -3, x from 0
// to 4 becomes 3 to 1 and y from 0 to 2 becomes 3 to -1, and each pair is then put in order.
TEST(MarkupBox, FromPointsTypeAndSymbolSize) {
  struct Case {
    const char* markup;
    MarkupBox box;
  } cases[] = {
      {R"({"id":"a","type":"count","paths":[],"properties":{},"pageId":"p"})", {0, 0, 1, 1}},
      {R"({"id":"a","type":"area","paths":[[],[]],"properties":{},"pageId":"p"})", {0, 0, 1, 1}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":{},"pageId":"p"})", {80, 180, 120, 220}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":{"symbolSize":5},"pageId":"p"})",
       {95, 195, 105, 205}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":{"symbolSize":"5"},"pageId":"p"})",
       {80, 180, 120, 220}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":{"symbolSize":null},"pageId":"p"})",
       {80, 180, 120, 220}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":[1],"pageId":"p"})", {80, 180, 120, 220}},
      {R"({"id":"a","type":"count","paths":[[{"x":100,"y":200}]],"properties":{"symbolSize":2.5},"pageId":"p"})",
       {97.5, 197.5, 102.5, 202.5}},
      {R"({"id":"a","type":"Count","paths":[[{"x":100,"y":200}]],"properties":{},"pageId":"p"})", {100, 200, 100, 200}},
      // A negative size that shrinks past the point swaps the corners.
      {R"({"id":"a","type":"count","paths":[[{"x":0,"y":0},{"x":4,"y":2}]],"properties":{"symbolSize":-3},"pageId":"p"})",
       {1, -1, 3, 3}},
      {R"({"id":"a","type":"linear","paths":[[{"x":5,"y":-1}],[],[{"x":-2,"y":9},{"x":3,"y":4}]],"properties":{},"pageId":"p"})",
       {-2, -1, 5, 9}},
  };
  for (const auto& c : cases) {
    MarkupBox b = compute_bbox(parse_markup(c.markup));
    // Exact comparison is fine here because all the coordinates and sizes, halves included, are
    // represented exactly in binary.
    EXPECT_EQ(b.min_x, c.box.min_x) << c.markup;
    EXPECT_EQ(b.min_y, c.box.min_y) << c.markup;
    EXPECT_EQ(b.max_x, c.box.max_x) << c.markup;
    EXPECT_EQ(b.max_y, c.box.max_y) << c.markup;
  }
}

TEST(MarkupBox, NanCoordinateNeverWins) {
  MarkupData m = parse_markup(R"({"id":"a","type":"area","paths":[[{"x":1,"y":2},{"x":3,"y":4}]],"properties":{},"pageId":"p"})");
  // The NaN point goes in front because the first point is the risky one: comparisons with NaN are
  // false, so a minimum or maximum started from it would never be replaced by a real coordinate.
  m.paths[0].insert(m.paths[0].begin(), Point{std::nan(""), std::nan("")});
  MarkupBox b = compute_bbox(m);
  EXPECT_EQ(b.min_x, 1);
  EXPECT_EQ(b.max_y, 4);
}

// A brute-force model of the store: per page, a list of (entry id, markup).
struct Model {
  // The entry id is stored beside the markup because update() can put in a markup that carries a
  // different id, and the entry must still be found under the old one. List order is the order
  // get_all must return.
  std::map<std::string, std::vector<std::pair<std::string, MarkupData>>> pages;

  // Returns the first match, which matters when a bulk load has left the same id in a list twice.
  static auto find(std::vector<std::pair<std::string, MarkupData>>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == id; });
  }
  void insert(const MarkupData& m) {
    auto& list = pages[m.page_id];
    // Adding a known id again removes the first old entry and appends the new one, so the markup
    // moves to the end of its page. The same id on another page is untouched.
    if (auto it = find(list, m.id); it != list.end()) list.erase(it);
    list.emplace_back(m.id, m);
  }
  bool update(const std::string& page, const std::string& id, const MarkupData& m) {
    // Looks the page up with find, because indexing the map would create the page as a side effect
    // of a failed update.
    auto p = pages.find(page);
    if (p == pages.end()) return false;
    auto it = find(p->second, id);
    if (it == p->second.end()) return false;
    // Only the markup changes; the entry keeps its key and its place in the list, even if the new
    // markup names another id or page.
    it->second = m;
    return true;
  }
  bool remove(const std::string& page, const std::string& id) {
    auto p = pages.find(page);
    if (p == pages.end()) return false;
    auto it = find(p->second, id);
    if (it == p->second.end()) return false;
    // Takes out one entry, so a second one with the same id stays and can be removed by a later
    // call.
    p->second.erase(it);
    return true;
  }
};

// Turning markups into text lets whole records be compared, properties included, and makes a
// mismatch readable in the test output.
std::vector<std::string> dumps(const std::vector<const MarkupData*>& ms) {
  std::vector<std::string> out;
  for (auto* m : ms) out.push_back(markup_to_json(*m).dump());
  return out;
}

TEST(MarkupStore, RandomSequenceAgreesWithBruteForceModel) {
  // The fixed seed makes a failing step come up again on the next run with the same standard
  // library.
  std::mt19937 rng(20261218);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* pages[] = {"d:0", "d:1", "e:0"};
  const char* types[] = {"count", "area", "Count", "linear"};
  auto random_markup = [&]() {
    MarkupData m;
    // Twelve ids on three pages are few enough that inserts often hit an existing entry and that
    // updates and removals often find one.
    m.id = "m" + std::to_string(uniform(0, 11));
    m.type = types[uniform(0, 3)];
    m.page_id = pages[uniform(0, 2)];
    // Counts start at 0, so markups without paths and paths without points occur too. Coordinates
    // are multiples of 0.5 up to 500, which are exact, so boxes can truly touch a viewport edge.
    for (int p = uniform(0, 2); p > 0; --p) {
      std::vector<Point> path;
      for (int n = uniform(0, 3); n > 0; --n) path.push_back({uniform(0, 1000) * 0.5, uniform(0, 1000) * 0.5});
      m.paths.push_back(std::move(path));
    }
    m.properties = Json::object();
    // Covers the ways a box can get its margin: a numeric size that may be zero or negative, a
    // size of the wrong type, an unrelated property, and no property at all.
    switch (uniform(0, 3)) {
      case 0: m.properties["symbolSize"] = uniform(-5, 40); break;
      case 1: m.properties["symbolSize"] = "12"; break;
      case 2: m.properties["label"] = "L" + std::to_string(uniform(0, 99)); break;
      default: break;
    }
    return m;
  };

  MarkupStore store;
  Model model;
  for (int step = 0; step < 4000; ++step) {
    // Out of 100 draws, 40 insert, 20 update, 20 remove, 17 load a page in bulk and 3 clear the
    // store. Clearing is rare so that pages have time to fill up.
    int op = uniform(0, 99);
    if (op < 40) {
      MarkupData m = random_markup();
      model.insert(m);
      store.insert(m);
    } else if (op < 60) {
      std::string page = pages[uniform(0, 2)];
      std::string id = "m" + std::to_string(uniform(0, 11));
      MarkupData m = random_markup();  // its own id and pageId differ from the key at times
      // Both calls change their own side and must also agree on whether the entry existed. The
      // step number in the message tells where the two first parted.
      ASSERT_EQ(store.update(page, id, m), model.update(page, id, m)) << step;
    } else if (op < 80) {
      std::string page = pages[uniform(0, 2)];
      std::string id = "m" + std::to_string(uniform(0, 11));
      ASSERT_EQ(store.remove(page, id), model.remove(page, id)) << step;
    } else if (op < 97) {
      std::string page = pages[uniform(0, 2)];
      std::vector<MarkupData> list;
      for (int n = uniform(0, 12); n > 0; --n) list.push_back(random_markup());
      auto& mlist = model.pages[page];
      // At this level a bulk load replaces the one page it names. The markups are filed under that
      // page even when their own page_id says otherwise.
      mlist.clear();
      for (const auto& m : list) mlist.emplace_back(m.id, m);  // repeated ids stay
      store.bulk_load(page, list);
    } else {
      store.clear();
      model.pages.clear();
    }

    for (const char* page : pages) {
      std::vector<std::string> expected_all;
      // Indexing may add an empty page to the model. That does no harm, since updates and removals
      // fail on an empty page just as on an unknown one.
      for (const auto& [id, m] : model.pages[page]) expected_all.push_back(markup_to_json(m).dump());
      ASSERT_EQ(dumps(store.get_all(page)), expected_all) << "step " << step << " page " << page;
      for (int q = 0; q < 3; ++q) {
        // The corners come in any order and reach 50 units beyond the range of the points, so
        // reversed and empty viewports are tried as well.
        double x1 = uniform(-50, 550), y1 = uniform(-50, 550), x2 = uniform(-50, 550), y2 = uniform(-50, 550);
        std::vector<std::string> expected;
        for (const auto& [id, m] : model.pages[page]) {
          MarkupBox b = compute_bbox(m);
          // Boxes that merely touch the viewport count as visible, hence the inclusive comparisons
          // after sorting the corners.
          if (b.max_x >= std::min(x1, x2) && b.min_x <= std::max(x1, x2) && b.max_y >= std::min(y1, y2) &&
              b.min_y <= std::max(y1, y2))
            expected.push_back(markup_to_json(m).dump());
        }
        auto got = dumps(store.query_viewport(page, x1, y1, x2, y2));
        // Sorting both sides compares which markups were found, repeats included, without
        // demanding an order from the query.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "step " << step << " page " << page;
      }
    }
  }
}

// The properties are chosen to show what survives storage: key order z, a, m is kept, 1.50 comes
// back as 1.5, and 2 and 2.0 stay an integer and a float. Point coordinates are stored as floating
// point, so 10 is answered as 10.0.
const char* kMarkupA = R"({"id":"a","type":"area","paths":[[{"x":10,"y":10},{"x":20,"y":30}]],"properties":{"z":1.50,"a":2,"m":2.0,"nested":{"k":[1,"x",null]}},"pageId":"d:0"})";

TEST(MarkupCommands, KeepRecordsWholeAndAnswerQueries) {
  test::Harness h;
  // The steps share one store and build on each other, so their order matters. Markup "b" has the
  // box 80 to 120 by 180 to 220. A search at x 130 with radius -10 covers 120 to 140 and touches
  // it, while the viewport from 121 to 120.5 is put in order and starts just beyond its edge.
  // After the update, "b" is still the key for deletion although queries report the id "other".
  struct Step {
    const char* command;
    std::string args;
    const char* answer;
  } steps[] = {
      {"markup_add", std::string(R"({"markup":)") + kMarkupA + "}", "null"},
      {"get_all_markups", R"({"pageId":"d:0"})",
       R"([{"id":"a","type":"area","paths":[[{"x":10.0,"y":10.0},{"x":20.0,"y":30.0}]],"properties":{"z":1.5,"a":2,"m":2.0,"nested":{"k":[1,"x",null]}},"pageId":"d:0"}])"},
      {"markup_add", R"({"markup":{"id":"b","type":"count","paths":[[{"x":100,"y":200}]],"properties":{},"pageId":"d:0"}})", "null"},
      {"markup_add", R"({"markup":{"id":"a","type":"count","paths":[[{"x":500,"y":500}]],"properties":{"symbolSize":5},"pageId":"d:1"}})", "null"},
      // Re-adding "a" on d:0 replaces it and moves it to the end; d:1's "a" stays.
      {"markup_add", R"({"markup":{"id":"a","type":"linear","paths":[],"properties":{},"pageId":"d:0"}})", "null"},
      {"get_markup_candidates", R"({"pageId":"d:0","x":0,"y":0,"radius":10000})", R"(["b","a"])"},
      {"get_markup_candidates", R"({"pageId":"d:1","x":500,"y":500,"radius":0})", R"(["a"])"},
      // Touching edges count; corners in either order; a negative radius acts as its size.
      {"get_markup_candidates", R"({"pageId":"d:0","x":130,"y":200,"radius":-10})", R"(["b"])"},
      {"get_visible_markups", R"({"pageId":"d:0","minX":121,"minY":0,"maxX":120.5,"maxY":1000})", "[]"},
      {"get_visible_markups", R"({"pageId":"d:0","minX":120,"minY":220,"maxX":80,"maxY":180})",
       R"([{"id":"b","type":"count","paths":[[{"x":100.0,"y":200.0}]],"properties":{},"pageId":"d:0"}])"},
      {"markup_update", R"({"pageId":"d:0","markupId":"zz","markup":{"id":"zz","type":"area","paths":[],"properties":{},"pageId":"d:0"}})", "false"},
      {"markup_update", R"({"pageId":"d:9","markupId":"b","markup":{"id":"b","type":"area","paths":[],"properties":{},"pageId":"d:0"}})", "false"},
      // A known pair: replaced in place under its new box, kept on d:0 whatever the markup says.
      {"markup_update", R"({"pageId":"d:0","markupId":"b","markup":{"id":"other","type":"area","paths":[[{"x":900,"y":900}]],"properties":{},"pageId":"d:7"}})", "true"},
      {"get_markup_candidates", R"({"pageId":"d:0","x":100,"y":200,"radius":5})", "[]"},
      {"get_markup_candidates", R"({"pageId":"d:0","x":900,"y":900,"radius":0})", R"(["other"])"},
      {"get_all_markups", R"({"pageId":"d:7"})", "[]"},
      {"markup_delete", R"({"pageId":"d:0","markupId":"other"})", "false"},
      {"markup_delete", R"({"pageId":"d:0","markupId":"b"})", "true"},
      {"markup_delete", R"({"pageId":"d:0","markupId":"b"})", "false"},
      {"get_all_markups", R"({"pageId":"d:0"})", R"([{"id":"a","type":"linear","paths":[],"properties":{},"pageId":"d:0"}])"},
      {"markup_clear", "{}", "null"},
      {"get_all_markups", R"({"pageId":"d:1"})", "[]"},
      {"get_visible_markups", R"({"pageId":"never","minX":0,"minY":0,"maxX":1,"maxY":1})", "[]"},
  };
  for (const auto& s : steps) {
    Answer a = h.call(s.command, s.args);
    EXPECT_TRUE(a.ok) << s.command << " " << s.args << " -> " << a.json;
    // Answers are compared as text, so number format and key order are part of what is checked.
    EXPECT_EQ(a.json, s.answer) << s.command << " " << s.args;
  }
}

TEST(MarkupCommands, BulkLoadReplacesEverythingAndCountsEveryMarkup) {
  test::Harness h;
  auto m = [](const char* id, const char* page) {
    return std::string(R"({"id":")") + id + R"(","type":"area","paths":[[{"x":1,"y":1}]],"properties":{},"pageId":")" + page + "\"}";
  };
  // Puts a markup on a page that none of the loads below mentions, to show that the command
  // empties such pages too, unlike the store's own load of a single page.
  h.call("markup_add", "{\"markup\":" + m("old", "x:0") + "}");
  // The count is the number of markups over all pages, here 3 + 4 = 7, and an id given twice on
  // one page counts twice.
  struct Case {
    std::string markups;
    const char* count;
    const char* log;
  } cases[] = {
      {"{}", "0", "[MarkupStore] Bulk loaded 0 markups\n"},
      {"{\"p:0\":[" + m("a", "p:0") + "," + m("b", "p:0") + "," + m("c", "p:0") + "],\"p:1\":[" + m("d", "p:1") + "," +
           m("e", "p:1") + "," + m("f", "p:1") + "," + m("g", "p:1") + "]}",
       "7", "[MarkupStore] Bulk loaded 7 markups\n"},
      {"{\"p:0\":[" + m("a", "p:0") + "," + m("a", "p:0") + "]}", "2", "[MarkupStore] Bulk loaded 2 markups\n"},
  };
  for (const auto& c : cases) {
    // The capture has to end before the next one starts, so it is read back right after the
    // command and holds that command's log line alone.
    testing::internal::CaptureStdout();
    Answer a = h.call("markup_bulk_load", "{\"markups\":" + c.markups + "}");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
    EXPECT_EQ(a.json, c.count);
    EXPECT_EQ(h.call("get_all_markups", R"({"pageId":"x:0"})").json, "[]");
  }
  // The last case loaded p:0 alone, so its two entries with the same id remain and p:1 from the
  // case before is gone.
  EXPECT_EQ(h.value("get_all_markups", R"({"pageId":"p:0"})").size(), 2u);
  EXPECT_EQ(h.call("get_all_markups", R"({"pageId":"p:1"})").json, "[]");
  // A removal of a repeated id takes the first from the list and leaves the second findable.
  EXPECT_EQ(h.call("markup_delete", R"({"pageId":"p:0","markupId":"a"})").json, "true");
  // The point (1,1) with radius 0 lies exactly on the remaining entry's box, so it is found only
  // if the removal left that entry in the search index.
  EXPECT_EQ(h.call("get_markup_candidates", R"({"pageId":"p:0","x":1,"y":1,"radius":0})").json, R"(["a"])");
}

TEST(MarkupCommands, ArgumentErrorsLeaveTheStoreUntouched) {
  test::Harness h;
  h.call("markup_add", std::string(R"({"markup":)") + kMarkupA + "}");
  // This snapshot is compared after every rejected command, so a change made before the arguments
  // were fully read would show up.
  const std::string before = h.call("get_all_markups", R"({"pageId":"d:0"})").json;
  // The message names the outer argument even when the fault lies deep inside it, as with a point
  // that lacks y. The faulty bulk load is the sharpest case: it must fail before the old pages are
  // dropped, or the markup on d:0 would be lost.
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"markup_add", R"({"markup":{"id":"a","type":"area","paths":[],"properties":{}}})",
       "invalid args `markup` for command `markup_add`: missing field `pageId`"},
      {"markup_add", R"({"markup":{"id":"a","id":"b","type":"area","paths":[],"properties":{},"pageId":"d:0"}})",
       "invalid args `markup` for command `markup_add`: duplicate field `id`"},
      {"markup_add", R"({"markup":{"id":"a","type":"area","paths":[[{"x":1}]],"properties":{},"pageId":"d:0"}})",
       "invalid args `markup` for command `markup_add`: missing field `y`"},
      {"markup_add", R"({"markup":{"id":"a","type":"area","paths":[["p"]],"properties":{},"pageId":"d:0"}})",
       "invalid args `markup` for command `markup_add`: invalid type: string \"p\", expected struct Point"},
      {"markup_add", R"({"markup":[]})",
       "invalid args `markup` for command `markup_add`: invalid type: sequence, expected struct MarkupData"},
      {"markup_add", "{}", "invalid args `markup` for command `markup_add`: command markup_add missing required key markup"},
      {"markup_update", R"({"pageId":"d:0","markupId":"a","markup":{"id":"a","type":"area","paths":[],"pageId":"d:0"}})",
       "invalid args `markup` for command `markup_update`: missing field `properties`"},
      {"markup_delete", R"({"pageId":"d:0"})",
       "invalid args `markupId` for command `markup_delete`: command markup_delete missing required key markupId"},
      {"markup_bulk_load", R"({"markups":[]})",
       "invalid args `markups` for command `markup_bulk_load`: invalid type: sequence, expected a map"},
      {"markup_bulk_load", R"({"markups":{"d:0":[{"id":"a","type":"area","paths":[],"properties":{}}]}})",
       "invalid args `markups` for command `markup_bulk_load`: missing field `pageId`"},
      {"get_visible_markups", R"({"pageId":"d:0","minX":"0","minY":0,"maxX":1,"maxY":1})",
       "invalid args `minX` for command `get_visible_markups`: invalid type: string \"0\", expected f64"},
  };
  for (const auto& c : cases) {
    Answer a = h.call(c.command, c.args);
    EXPECT_FALSE(a.ok) << c.command << " " << c.args;
    // The error answer is itself a JSON string, so parsing it removes the escapes around quoted
    // values before the comparison.
    EXPECT_EQ(Json::parse(a.json).get<std::string>(), c.error) << c.command << " " << c.args;
    EXPECT_EQ(h.call("get_all_markups", R"({"pageId":"d:0"})").json, before) << c.command << " " << c.args;
  }
}

TEST(MarkupCommands, PoisonedStoreFailsEveryCommand) {
  test::Harness h;
  // Sets the poisoned state directly, so each command meets it without a failure having to be
  // provoked first.
  h.state.markups.mark_poisoned();
  // The arguments are well formed, which leaves the lock as the reason for the refusal.
  const char* m = R"({"id":"a","type":"area","paths":[],"properties":{},"pageId":"d:0"})";
  struct Case {
    const char* command;
    std::string args;
  } cases[] = {
      {"markup_add", std::string(R"({"markup":)") + m + "}"},
      {"markup_update", std::string(R"({"pageId":"d:0","markupId":"a","markup":)") + m + "}"},
      {"markup_delete", R"({"pageId":"d:0","markupId":"a"})"},
      {"markup_clear", "{}"},
      {"markup_bulk_load", R"({"markups":{}})"},
      {"get_visible_markups", R"({"pageId":"d:0","minX":0,"minY":0,"maxX":1,"maxY":1})"},
      {"get_markup_candidates", R"({"pageId":"d:0","x":0,"y":0,"radius":1})"},
      {"get_all_markups", R"({"pageId":"d:0"})"},
  };
  // Reading commands and even markup_clear are refused, so none of the commands listed lifts the
  // state. The expected text keeps its quotes because the raw JSON answer is compared.
  for (const auto& c : cases) EXPECT_EQ(h.call(c.command, c.args).json, R"("Failed to acquire state lock")") << c.command;
}

TEST(MarkupCommands, FailingChangePoisonsTheStore) {
  AppState state;
  // The exception must reach the caller as well as mark the store. The lambda states its return
  // type because a body that only throws would otherwise be deduced as void.
  EXPECT_THROW(state.with_markup_store_mut([](MarkupStore&) -> int { throw std::runtime_error("failed"); }),
               std::runtime_error);
  // Even a read is refused afterwards, although the failing function had not touched the store:
  // the state depends on the exception, not on what was changed.
  auto r = state.with_markup_store([](const MarkupStore& s) { return s.get_all("p").size(); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Failed to acquire state lock");
}

}  // namespace
}  // namespace kv
