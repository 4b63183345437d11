/*
 * Lets the first caller for a key lead the work, while later callers block until that lead ends
 * and then copy its outcome. The map's mutex decides who leads; each flight's own mutex and
 * condition carry the result.
 */
#include "core/render_flights.h"

#include <utility>

namespace kv {

RenderFlights::Lead::Lead(RenderFlights& flights, CacheKey key, std::shared_ptr<Flight> flight)
    : flights_(&flights), key_(std::move(key)), flight_(std::move(flight)) {}

RenderFlights::Lead::Lead(Lead&& other) noexcept
    : flights_(other.flights_), key_(std::move(other.key_)), flight_(std::move(other.flight_)) {}

RenderFlights::Lead::~Lead() {
  // A lead dropped without finish() ends with an empty outcome, so its waiters still wake; after
  // finish() or a move, flight_ is null.
  if (flight_) flights_->end(key_, flight_, RenderOutcome{});
}

void RenderFlights::Lead::finish(RenderOutcome outcome) {
  if (!flight_) return;
  auto flight = std::move(flight_);
  flights_->end(key_, flight, std::move(outcome));
}

std::variant<RenderFlights::Lead, RenderOutcome> RenderFlights::lead_or_wait(const CacheKey& key) {
  std::shared_ptr<Flight> running;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = flights_.find(key);
    if (it == flights_.end()) {
      auto flight = std::make_shared<Flight>();
      flights_.emplace(key, flight);
      return Lead(*this, key, std::move(flight));
    }
    running = it->second;
  }
  std::unique_lock<std::mutex> g(running->mutex);
  running->ended.wait(g, [&] { return running->done; });
  return running->outcome;
}

void RenderFlights::end(const CacheKey& key, const std::shared_ptr<Flight>& flight, RenderOutcome outcome) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = flights_.find(key);
    // The pointer comparison spares a newer flight under the same key.
    if (it != flights_.end() && it->second == flight) flights_.erase(it);
  }
  std::lock_guard<std::mutex> g(flight->mutex);
  flight->outcome = std::move(outcome);
  flight->done = true;
  flight->ended.notify_all();
}

}  // namespace kv
