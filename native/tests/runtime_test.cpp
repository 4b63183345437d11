#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>

#include "commands/runtime.h"

namespace kv {
namespace {

std::size_t thread_count() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// The desktop shell makes its runtime while its web view starts: no pool thread may start before
// the first task, and tasks of both kinds still run and are waited for.
TEST(Runtime, StartsItsThreadsWithTheFirstTask) {
  const std::size_t before = thread_count();
  Runtime runtime;
  EXPECT_LE(thread_count(), before);
  std::atomic<int> ran{0};
  for (int i = 0; i < 8; ++i) {
    runtime.spawn([&ran] { ++ran; });
    runtime.spawn_blocking([&ran] { ++ran; });
  }
  runtime.wait_idle();
  EXPECT_EQ(ran.load(), 16);
  EXPECT_GE(thread_count(), before + 4);  // both pools, at least two threads each
}

TEST(Runtime, WithoutTasksWaitsForNothingAndEndsAtOnce) {
  Runtime runtime;
  runtime.wait_idle();
}

}  // namespace
}  // namespace kv
