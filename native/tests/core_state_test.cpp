/*
 * Checks the building blocks under the program's shared state: error texts, locks that remember a
 * holder that failed, and a cache bounded by entry count and by total weight. Each test makes its
 * own objects, so the tests do not depend on one another. The lock tests throw while a guard is
 * alive, then ask the next guard whether it is poisoned. The cache tests make puts and lookups in
 * a fixed order and compare what is left, because that order decides what is evicted. The last
 * test checks that the image caches in the application state weigh their entries by bytes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/app_state.h"
#include "core/error.h"
#include "core/lru_cache.h"

namespace kv {
namespace {

TEST(AppError, MessageTexts) {
  struct Case {
    AppError error;
    const char* text;
  } cases[] = {
      {AppError::pdf("tile too large"), "PDF operation failed: tile too large"},
      {AppError::file_not_found("/x.pdf"), "File not found: /x.pdf"},
      {AppError::file_locked(), "File is locked by another program. Please close it and try again."},
      {AppError::invalid_path("bad"), "Invalid path: bad"},
      {AppError::state_lock(), "Failed to acquire state lock"},
      {AppError::document_not_found("d1"), "Document not found: d1"},
      {AppError::validation("v"), "Validation error: v"},
      {AppError::internal(""), "Internal error: "},
  };
  // Whole texts are compared, so an empty detail still leaves the prefix with its trailing space.
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(AppError, NulByteInPathNamesItsPosition) {
  // The explicit length of 12 keeps the zero byte in the string: "/tmp/a" fills positions 0 to 5,
  // the zero is at 6 and "b.pdf" ends at 11. Without the length the string would stop at the zero
  // and there would be nothing to refuse.
  auto r = to_c_string(std::string("/tmp/a\0b.pdf", 12));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Invalid path: nul byte found in provided data at position: 6");
  EXPECT_TRUE(to_c_string("/tmp/ab.pdf"));
}

TEST(AppState, RgbaCacheCapacityFromEnvironmentText) {
  struct Case {
    const char* text;
    std::size_t capacity;
  } cases[] = {
      {nullptr, 8}, {"", 8}, {"abc", 8}, {" 16", 8}, {"-16", 8}, {"+", 8}, {"0", 8}, {"16", 16}, {"+16", 16},
      {"16 ", 8}, {"++16", 8}, {"18446744073709551615", 18446744073709551615ULL}, {"18446744073709551616", 8},
  };
  // Digits with at most one plus sign before them are accepted; zero, spaces, a minus sign and
  // other text give the default of 8. The largest 64-bit number passes, and one more overflows and
  // gives 8 again. The unset case holds a null pointer, so the message prints a word instead.
  for (const auto& c : cases) EXPECT_EQ(rgba_cache_capacity_from(c.text), c.capacity) << (c.text ? c.text : "unset");
}

TEST(Guarded, ExceptionWhileHoldingLockPoisonsIt) {
  Guarded<int> g(1);
  // The guard is a temporary that goes at the end of the statement, which frees the lock for the
  // block below.
  EXPECT_FALSE(g.lock().poisoned());
  try {
    auto l = g.lock();
    throw std::runtime_error("task failed");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(g.lock().poisoned());
  EXPECT_EQ(*g.lock(), 1);  // still usable

  RwGuarded<int> rw(2);
  try {
    // A shared reader that fails marks the lock as well, and the next writer sees it.
    auto r = rw.read();
    throw std::runtime_error("reader failed");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(rw.write().poisoned());
}

TEST(Guarded, LockTakenDuringUnwindingOfAnotherErrorIsNotPoisonedByIt) {
  Guarded<int> g(0);
  struct TakesLockInDestructor {
    Guarded<int>& g;
    // This runs while the "unrelated" error is already unwinding the stack, and the guard ends
    // normally within it. A guard that only asked whether an exception is in flight would poison
    // the lock here.
    ~TakesLockInDestructor() { *g.lock() = 5; }
  };
  try {
    TakesLockInDestructor t{g};
    throw std::runtime_error("unrelated");
  } catch (const std::exception&) {
  }
  // The guard was created during unwinding but not destroyed by it.
  EXPECT_FALSE(g.lock().poisoned());
  EXPECT_EQ(*g.lock(), 5);
}

// With room for two, the order from newest to oldest goes 2, 1, then 1, 2 after the lookup, then
// 3, 1, then 4, 3.
TEST(LruCache, EvictsLeastRecentlyUsedAndPeekKeepsRecency) {
  LruCache<int, int> c(2);
  c.put(1, 10);
  c.put(2, 20);
  ASSERT_NE(c.get(1), nullptr);  // 1 becomes most recent
  c.put(3, 30);                  // evicts 2
  EXPECT_EQ(c.get(2), nullptr);
  EXPECT_TRUE(c.contains(1));
  EXPECT_TRUE(c.contains(3));
  EXPECT_TRUE(c.contains(1));  // contains does not refresh: 1 is still older than 3
  c.put(4, 40);
  EXPECT_FALSE(c.contains(1));
  c.put(3, 33);  // replace keeps one entry
  EXPECT_EQ(c.size(), 2u);
  EXPECT_EQ(*c.get(3), 33);
  // The result tells whether there was an entry to remove, so the second call answers false.
  EXPECT_TRUE(c.remove(3));
  EXPECT_FALSE(c.remove(3));
}

// Values are their own weights; `touch` is looked up (made most recent) before the last put.
TEST(LruCache, ByteBudgetEvictsOldestUntilTheNewValueFits) {
  struct Case {
    const char* what;
    std::size_t capacity, budget;
    std::vector<std::pair<int, std::size_t>> puts;
    // Zero means no lookup, which is why the keys start at 1.
    int touch;
    std::vector<int> kept;  // most recent first
    std::size_t weight;
  } cases[] = {
      {"all fit", 8, 100, {{1, 30}, {2, 30}, {3, 40}}, 0, {3, 2, 1}, 100},
      {"one over: the oldest goes", 8, 100, {{1, 30}, {2, 30}, {3, 41}}, 0, {3, 2}, 71},
      {"a large value pushes out several", 8, 100, {{1, 30}, {2, 30}, {3, 30}, {4, 90}}, 0, {4}, 90},
      {"a lookup keeps an entry", 8, 100, {{1, 30}, {2, 30}, {3, 50}}, 1, {3, 1}, 80},
      {"heavier than the budget: not kept, nothing evicted", 8, 100, {{1, 30}, {2, 101}}, 0, {1}, 30},
      {"exactly the budget", 8, 100, {{1, 30}, {2, 100}}, 0, {2}, 100},
      {"the count still bounds", 2, 1000, {{1, 1}, {2, 1}, {3, 1}}, 0, {3, 2}, 2},
      {"replacing a key frees its old weight", 8, 100, {{1, 60}, {2, 30}, {1, 70}}, 0, {1, 2}, 100},
      {"replacing with too heavy a value drops the key", 8, 100, {{1, 60}, {2, 30}, {1, 200}}, 0, {2}, 30},
      {"weightless values obey the count only", 3, 10, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0, {4, 3, 2}, 0},
  };
  for (const auto& c : cases) {
    // Example for the lookup case: 30 + 30 + 50 is 110, over 100; key 1 was just touched, so key 2
    // goes and 80 remains. Replacing 60 by 70 beside a 30 gives exactly 100, because the old 60 is
    // taken off first.
    LruCache<int, std::size_t> cache(c.capacity, c.budget, [](std::size_t v) { return v; });
    for (std::size_t i = 0; i < c.puts.size(); i++) {
      if (i + 1 == c.puts.size() && c.touch) cache.get(c.touch);
      cache.put(c.puts[i].first, c.puts[i].second);
    }
    EXPECT_EQ(cache.keys(), c.kept) << c.what;
    EXPECT_EQ(cache.weight(), c.weight) << c.what;
  }
}

// Had the removed 40 stayed counted, 90 + 50 would pass the budget of 100 and push out key 2.
TEST(LruCache, WeightFollowsRemovals) {
  LruCache<int, std::size_t> cache(8, 100, [](std::size_t v) { return v; });
  cache.put(1, 40);
  cache.put(2, 50);
  EXPECT_TRUE(cache.remove(1));
  EXPECT_EQ(cache.weight(), 50u);
  cache.put(3, 50);  // fits only because the removal gave back its 40
  EXPECT_EQ(cache.keys(), (std::vector<int>{3, 2}));
}

TEST(AppState, ImageCachesWeighBodiesByTheirBytes) {
  AppState state;
  for (auto* images : {&state.rgba_cache, &state.page_cache}) {
    // The guard lasts for one pass of the loop, so the budget checks below can lock the same
    // caches again.
    auto cache = images->lock();
    cache->put(CacheKey{"d", 0, "v"}, std::make_shared<const Bytes>(1000));
    cache->put(CacheKey{"d", 1, "v"}, std::make_shared<const Bytes>(24));
    EXPECT_EQ(cache->weight(), 1024u);
  }
  EXPECT_EQ(state.rgba_cache.lock()->budget(), kRgbaCacheBudget);
  EXPECT_EQ(state.page_cache.lock()->budget(), kPngCacheBudget);
  // Three of the largest bodies a render may give fit: the current sheet and both neighbours.
  EXPECT_GE(kRgbaCacheBudget, 3 * (16 + 32000000ULL * 4));
}

}  // namespace
}  // namespace kv
