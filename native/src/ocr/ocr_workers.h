// The threads that do all OCR. Each keeps its Tesseract engine for its life, so the process
// holds at most as many engines (about 40 MB each) as there are workers: min(8, hardware threads).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class OcrWorkers {
 public:
  explicit OcrWorkers(int threads);
  ~OcrWorkers();  // finishes queued work, then joins
  OcrWorkers(const OcrWorkers&) = delete;
  OcrWorkers& operator=(const OcrWorkers&) = delete;

  // The process-wide workers.
  static OcrWorkers& shared();

  int size() const { return static_cast<int>(threads_.size()); }

  // Interactive work (a search, a region) goes ahead of queued background work (ingestion).
  enum class Priority { Background, Interactive };

  // Runs fn(worker, index) for every index in [0, count) on the workers (worker is 0..size()-1,
  // and one worker never runs two calls at once) and returns when all have ended. Called from a
  // worker itself, it runs them inline on that worker. `fn` must not throw.
  void for_each(int count, Priority priority, const std::function<void(int worker, int index)>& fn);

 private:
  void loop(int worker);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(int)>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kv
