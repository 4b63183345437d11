/*
 * Runs tasks on two thread pools created on first use and counts the unfinished ones under mutex_,
 * so that wait_idle can sleep until none is left. Both spawn methods go through run, and the
 * destructor joins the pools if they were ever started.
 */
#include <utility>  // Asio needs it under C++20 on this Boost

#include "commands/runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

namespace kv {

struct Runtime::Pools {
  // Eight hardware threads give 8 workers and 4 blocking threads; an unknown count, reported as 0,
  // gives 2 of each.
  boost::asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  boost::asio::thread_pool blocking{std::max(2u, std::thread::hardware_concurrency() / 2)};
};

Runtime::Runtime() = default;

Runtime::~Runtime() {
  if (!started_.load(std::memory_order_acquire)) return;
  pools_->workers.join();
  pools_->blocking.join();
}

Runtime::Pools& Runtime::pools() {
  std::call_once(start_, [this] {
    pools_ = std::make_unique<Pools>();
    started_.store(true, std::memory_order_release);
  });
  return *pools_;
}

template <class Pool>
void Runtime::run(Pool& pool, std::function<void()> task) {
  {
    // Counted before posting, so wait_idle cannot see zero while a posted task still waits for a
    // thread.
    std::lock_guard<std::mutex> g(mutex_);
    ++running_;
  }
  boost::asio::post(pool, [this, task = std::move(task)] {
    // Exceptions end here, so the count below still goes down after a failed task.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "task failed\n");
    }
    std::lock_guard<std::mutex> g(mutex_);
    if (--running_ == 0) idle_.notify_all();
  });
}

void Runtime::spawn(std::function<void()> task) { run(pools().workers, std::move(task)); }
void Runtime::spawn_blocking(std::function<void()> task) { run(pools().blocking, std::move(task)); }

void Runtime::wait_idle() {
  std::unique_lock<std::mutex> g(mutex_);
  idle_.wait(g, [this] { return running_ == 0; });
}

}  // namespace kv
