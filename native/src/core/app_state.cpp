/*
 * Sets up the process-wide state, taking the RGBA cache's capacity from the environment and giving
 * both image caches the same byte measure for their bodies.
 */
#include "core/app_state.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "ocr/ocr_cache.h"
#include "pdf/mupdf_doc.h"
#include "watch/file_watcher.h"

namespace kv {

std::size_t rgba_cache_capacity_from(const char* text) {
  if (!text) return kDefaultRgbaCacheCapacity;
  std::string_view s(text);
  // One leading plus is accepted: "+16" gives 16, while "+" alone gives the default.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return kDefaultRgbaCacheCapacity;
  uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDefaultRgbaCacheCapacity;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the next step cannot wrap; a number too large for 64 bits
    // gives the default.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return kDefaultRgbaCacheCapacity;
    value = value * 10 + digit;
  }
  return value == 0 ? kDefaultRgbaCacheCapacity : static_cast<std::size_t>(value);
}

namespace {
std::size_t body_bytes(const SharedBytes& body) { return body ? body->size() : 0; }
}  // namespace

AppState::AppState()
    : page_cache(kPngCacheCapacity, kPngCacheBudget, body_bytes),
      rgba_cache(rgba_cache_capacity_from(std::getenv("KORVANEL_RGBA_CACHE_SIZE")), kRgbaCacheBudget, body_bytes),
      ocr_cache(std::make_unique<OcrCache>()),
      file_watcher(std::make_unique<FileWatcher>()) {}

// Defined here because the header only forward-declares OcrCache and FileWatcher, and unique_ptr
// needs complete types to delete them.
AppState::~AppState() = default;

}  // namespace kv
