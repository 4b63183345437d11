// The bytes of request bodies the dev host holds at once, across all its connections. One body
// may be large (a project's markups), but many at once would take the machine's memory: a
// request takes its share as it is read and gives it back when its answer has been written.
#pragma once

#include <atomic>
#include <cstddef>

namespace kv {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t total) : left_(total) {}

  // One request's share; given back when it goes.
  class Share {
   public:
    explicit Share(BodyBudget& budget) : budget_(budget) {}
    ~Share() { budget_.left_ += held_; }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // Holds `bytes` in all: takes what is missing from the budget, or nothing when it holds that
    // much already. False, with nothing taken, when the budget has not enough left.
    bool grow_to(std::size_t bytes) {
      if (bytes <= held_) return true;
      const std::size_t more = bytes - held_;
      std::size_t left = budget_.left_.load();
      do {
        if (left < more) return false;
      } while (!budget_.left_.compare_exchange_weak(left, left - more));
      held_ = bytes;
      return true;
    }

   private:
    BodyBudget& budget_;
    std::size_t held_ = 0;
  };

 private:
  std::atomic<std::size_t> left_;
};

}  // namespace kv
