// Renders under way, by cache key: whoever asks for an image that is being rendered waits for that
// render and takes its result, instead of rendering the same image a second time (the page turned
// to while its prefetch runs, the page-image request that follows its warming).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/cache_key.h"

namespace kv {

struct RenderOutcome {
  std::shared_ptr<const std::vector<uint8_t>> body;  // the image, when the render gave one
  std::optional<std::string> error;                  // the render's error text, when it failed
  // Neither: nothing was rendered (the document went, the page was out of range); whoever waited
  // then goes its own way.
};

class RenderFlights {
  struct Flight {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    RenderOutcome outcome;
  };

 public:
  // The right and the duty to render one key: finish() with the result, after putting an image in
  // its cache. Dropped unfinished (an early return, an exception), it tells the waiters that
  // nothing was rendered.
  class Lead {
   public:
    Lead(Lead&& other) noexcept;
    Lead& operator=(Lead&&) = delete;
    Lead(const Lead&) = delete;
    ~Lead();
    void finish(RenderOutcome outcome);

   private:
    friend class RenderFlights;
    Lead(RenderFlights& flights, CacheKey key, std::shared_ptr<Flight> flight);
    RenderFlights* flights_;
    CacheKey key_;
    std::shared_ptr<Flight> flight_;  // null once finished or moved from
  };

  // A Lead when no render of `key` is under way; otherwise waits, holding no lock of the caller's,
  // for the one that is and gives its outcome.
  std::variant<Lead, RenderOutcome> lead_or_wait(const CacheKey& key);

 private:
  void end(const CacheKey& key, const std::shared_ptr<Flight>& flight, RenderOutcome outcome);

  std::mutex mutex_;
  std::unordered_map<CacheKey, std::shared_ptr<Flight>, CacheKeyHash> flights_;
};

}  // namespace kv
