/*
 * Runs OCR jobs on a fixed set of threads fed from one queue. for_each queues one job per index
 * and blocks until a counter on its own stack reaches zero; each thread in loop takes jobs from
 * the front.
 */
#include "ocr/ocr_workers.h"

#include <algorithm>

namespace kv {

namespace {

thread_local int current_worker = -1;

}  // namespace

OcrWorkers::OcrWorkers(int threads) {
  for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this, i] { loop(i); });
}

OcrWorkers::~OcrWorkers() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

OcrWorkers& OcrWorkers::shared() {
  static OcrWorkers workers(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8));
  return workers;
}

void OcrWorkers::loop(int worker) {
  current_worker = worker;
  for (;;) {
    std::function<void(int)> job;
    {
      std::unique_lock<std::mutex> g(mutex_);
      wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job(worker);
  }
}

void OcrWorkers::for_each(int count, Priority priority, const std::function<void(int worker, int index)>& fn) {
  if (count <= 0) return;
  // A worker that queued jobs and waited would block its own thread; with every worker waiting,
  // none would be left to run them.
  if (current_worker >= 0) {
    for (int i = 0; i < count; ++i) fn(current_worker, i);
    return;
  }
  std::mutex done_mutex;
  std::condition_variable done;
  int left = count;
  {
    std::lock_guard<std::mutex> g(mutex_);
    for (int i = 0; i < count; ++i) {
      auto job = [&, i](int worker) {
        fn(worker, i);
        std::lock_guard<std::mutex> d(done_mutex);
        // Notifying under the lock keeps the waiter from returning and destroying `done` during
        // the call.
        if (--left == 0) done.notify_one();
      };
      // Pushing to the front reverses the indices: a count of 3 is queued as 2, 1, 0.
      if (priority == Priority::Interactive) queue_.emplace_front(std::move(job));
      else queue_.emplace_back(std::move(job));
    }
  }
  wake_.notify_all();
  std::unique_lock<std::mutex> d(done_mutex);
  done.wait(d, [&] { return left == 0; });
}

}  // namespace kv
