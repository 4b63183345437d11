// Work under way, by key: whoever asks for what is already being made waits for it and takes its
// outcome, instead of making it a second time (a page image being rendered, a document's text
// being extracted). A waiter may leave early (its stop requested); the work itself is abandoned
// once the request that does it is stopped and nobody waits for it any more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <variant>

namespace kv {

// `Outcome{}` stands for "nothing was made": whoever waited for it then goes its own way.
template <class Key, class Outcome, class Hash = std::hash<Key>>
class Flights {
  struct Flight {
    explicit Flight(std::stop_token leader) : leader_stop(std::move(leader)) {}
    // Latched: work that has let parts go must not be taken for whole.
    bool abandoned() {
      if (given_up.load()) return true;
      if (!leader_stop.stop_requested() || joined.load() != 0) return false;
      given_up.store(true);
      return true;
    }

    std::stop_token leader_stop;
    std::atomic<int> joined{0};
    std::atomic<bool> given_up{false};
    std::mutex mutex;
    std::condition_variable_any ended;
    bool done = false;
    Outcome outcome{};
  };

 public:
  // The right and the duty to make one key: finish() with the outcome, after putting it in its
  // cache. Dropped unfinished (an early return, an exception), it tells the waiters that nothing
  // was made.
  class Lead {
   public:
    Lead(Lead&& other) noexcept
        : flights_(other.flights_), key_(std::move(other.key_)), flight_(std::move(other.flight_)) {}
    Lead& operator=(Lead&&) = delete;
    Lead(const Lead&) = delete;
    ~Lead() {
      if (flight_) flights_->end(key_, flight_, Outcome{});
    }
    void finish(Outcome outcome) {
      if (!flight_) return;
      auto flight = std::move(flight_);
      flights_->end(key_, flight, std::move(outcome));
    }
    // Whether the work should stop: the lead's own request is stopped and nobody waits for it.
    // Once true, stays true. Thread-safe.
    bool abandoned() const { return flight_ && flight_->abandoned(); }

   private:
    friend class Flights;
    Lead(Flights& flights, Key key, std::shared_ptr<Flight> flight)
        : flights_(&flights), key_(std::move(key)), flight_(std::move(flight)) {}
    Flights* flights_;
    Key key_;
    std::shared_ptr<Flight> flight_;  // null once finished or moved from
  };

  // A place among the waiters of work under way.
  class Wait {
   public:
    Wait(Wait&& other) noexcept : flight_(std::move(other.flight_)) {}
    Wait& operator=(Wait&&) = delete;
    Wait(const Wait&) = delete;
    ~Wait() {
      if (flight_) --flight_->joined;
    }
    // The work's outcome once it ends, holding no lock of the caller's; Outcome{} when `stop` is
    // requested first. Once only.
    Outcome get(std::stop_token stop = {}) {
      auto flight = std::move(flight_);
      std::unique_lock<std::mutex> g(flight->mutex);
      const bool done = flight->ended.wait(g, stop, [&] { return flight->done; });
      --flight->joined;
      return done ? flight->outcome : Outcome{};
    }

   private:
    friend class Flights;
    explicit Wait(std::shared_ptr<Flight> flight) : flight_(std::move(flight)) {}
    std::shared_ptr<Flight> flight_;
  };

  // A Lead when nothing for `key` is under way, or what is has been abandoned; otherwise a place
  // among its waiters. `stop` is the lead's request's.
  std::variant<Lead, Wait> lead_or_join(const Key& key, std::stop_token stop = {}) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = flights_.find(key);
    if (it == flights_.end() || it->second->abandoned()) {
      auto flight = std::make_shared<Flight>(std::move(stop));
      flights_.insert_or_assign(key, flight);
      return Lead(*this, key, std::move(flight));
    }
    ++it->second->joined;
    return Wait(it->second);
  }

  // A Lead, or the outcome of the work under way once it ends.
  std::variant<Lead, Outcome> lead_or_wait(const Key& key) {
    auto turn = lead_or_join(key);
    if (auto* lead = std::get_if<Lead>(&turn)) return std::move(*lead);
    return std::get<Wait>(turn).get();
  }

 private:
  void end(const Key& key, const std::shared_ptr<Flight>& flight, Outcome outcome) {
    {
      std::lock_guard<std::mutex> g(mutex_);
      auto it = flights_.find(key);
      if (it != flights_.end() && it->second == flight) flights_.erase(it);
    }
    std::lock_guard<std::mutex> g(flight->mutex);
    flight->outcome = std::move(outcome);
    flight->done = true;
    flight->ended.notify_all();
  }

  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<Flight>, Hash> flights_;
};

}  // namespace kv
