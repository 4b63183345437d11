// Renders under way, by cache key: whoever asks for an image that is being rendered waits for that
// render and takes its result, instead of rendering the same image a second time (the page turned
// to while its prefetch runs, the page-image request that follows its warming).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cache_key.h"
#include "core/flights.h"

namespace kv {

struct RenderOutcome {
  std::shared_ptr<const std::vector<uint8_t>> body;  // the image, when the render gave one
  std::optional<std::string> error;                  // the render's error text, when it failed
  // Neither: nothing was rendered (the document went, the page was out of range); whoever waited
  // then goes its own way.
};

using RenderFlights = Flights<CacheKey, RenderOutcome, CacheKeyHash>;

}  // namespace kv
