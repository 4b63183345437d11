#include <utility>  // Asio needs it under C++20 on this Boost

#include "commands/runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace kv {

struct Runtime::Pools {
  boost::asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  boost::asio::thread_pool blocking{std::max(2u, std::thread::hardware_concurrency() / 2)};
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;

  void run(boost::asio::thread_pool& pool, std::function<void()> task) {
    {
      std::lock_guard<std::mutex> g(mutex);
      ++running;
    }
    boost::asio::post(pool, [this, task = std::move(task)] {
      try {
        task();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "task failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "task failed\n");
      }
      std::lock_guard<std::mutex> g(mutex);
      if (--running == 0) idle.notify_all();
    });
  }
};

Runtime::Runtime() : pools_(std::make_unique<Pools>()) {}

Runtime::~Runtime() {
  pools_->workers.join();
  pools_->blocking.join();
}

void Runtime::spawn(std::function<void()> task) { pools_->run(pools_->workers, std::move(task)); }
void Runtime::spawn_blocking(std::function<void()> task) { pools_->run(pools_->blocking, std::move(task)); }

void Runtime::wait_idle() {
  std::unique_lock<std::mutex> g(pools_->mutex);
  pools_->idle.wait(g, [this] { return pools_->running == 0; });
}

}  // namespace kv
