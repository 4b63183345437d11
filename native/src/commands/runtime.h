// The task runtime: worker threads for asynchronous commands and a separate pool for blocking,
// CPU-heavy steps, so that long detections and compilations never starve the workers.
#pragma once

#include <functional>
#include <memory>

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
  std::unique_ptr<Pools> pools_;
};

}  // namespace kv
