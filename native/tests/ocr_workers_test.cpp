/*
 * Checks that for_each hands each index to a valid worker once, and in which order a busy pool
 * takes its jobs. The order test uses a single worker, so the log shows directly what was picked
 * next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "ocr/ocr_workers.h"

namespace kv {
namespace {

TEST(OcrWorkers, RunsEveryIndexOnceOnAWorker) {
  OcrWorkers workers(3);
  std::vector<std::atomic<int>> seen(200);
  std::atomic<int> bad_worker{0};
  workers.for_each(200, OcrWorkers::Priority::Background, [&](int worker, int i) {
    if (worker < 0 || worker >= 3) ++bad_worker;
    ++seen[static_cast<size_t>(i)];
  });
  // Reading the counters at once relies on for_each returning only after its last call has ended.
  for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
  EXPECT_EQ(bad_worker.load(), 0);
  workers.for_each(0, OcrWorkers::Priority::Background, [&](int, int) { ++bad_worker; });
  EXPECT_EQ(bad_worker.load(), 0);
}

TEST(OcrWorkers, CallsFromAWorkerRunInlineAndInteractiveWorkGoesFirst) {
  OcrWorkers workers(1);
  std::vector<std::string> order;
  std::mutex m;
  auto log = [&](std::string s) {
    std::lock_guard<std::mutex> g(m);
    order.push_back(std::move(s));
  };
  std::atomic<bool> first_started{false}, release{false};
  std::thread background([&] {
    workers.for_each(3, OcrWorkers::Priority::Background, [&](int, int i) {
      if (i == 0) {
        first_started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      log("b" + std::to_string(i));
      if (i == 2)  // nested: would deadlock a single worker unless run inline
        workers.for_each(1, OcrWorkers::Priority::Background, [&](int, int) { log("nested"); });
    });
  });
  while (!first_started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // b1 and b2 wait in the queue behind the busy worker; the interactive job is queued ahead.
  std::thread interactive(
      [&] { workers.for_each(1, OcrWorkers::Priority::Interactive, [&](int, int) { log("i"); }); });
  // Gives the interactive job time to be queued while b0 still holds the only worker; released too
  // early, b1 could go first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release = true;
  interactive.join();
  background.join();
  // b0 was already running and is not interrupted, "i" overtakes the waiting b1 and b2, and
  // "nested" follows b2, whose call makes it.
  EXPECT_EQ(order, (std::vector<std::string>{"b0", "i", "b1", "b2", "nested"}));
}

}  // namespace
}  // namespace kv
