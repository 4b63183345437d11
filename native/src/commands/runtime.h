// The task runtime: worker threads for asynchronous commands and a separate pool for blocking,
// CPU-heavy steps, so that long detections and compilations never starve the workers. The pools
// start with the first task: a process starts no thread of theirs before it has work for them
// (the desktop shell creates its runtime while its web view is starting).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kv {

class Runtime {
 public:
  Runtime();
  ~Runtime();  // waits for running tasks
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);
  // Waits until every task started so far has ended (for harnesses that exit after input ends).
  void wait_idle();

 private:
  struct Pools;
  Pools& pools();  // started by the first call (thread-safe)
  template <class Pool>
  void run(Pool& pool, std::function<void()> task);

  std::once_flag start_;
  std::atomic<bool> started_{false};
  std::unique_ptr<Pools> pools_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace kv
