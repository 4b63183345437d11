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
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(AppError, NulByteInPathNamesItsPosition) {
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
  for (const auto& c : cases) EXPECT_EQ(rgba_cache_capacity_from(c.text), c.capacity) << (c.text ? c.text : "unset");
}

TEST(Guarded, ExceptionWhileHoldingLockPoisonsIt) {
  Guarded<int> g(1);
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
  EXPECT_TRUE(c.remove(3));
  EXPECT_FALSE(c.remove(3));
}

}  // namespace
}  // namespace kv
