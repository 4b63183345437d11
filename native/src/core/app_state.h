// AppState: the one process-wide state of the native side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cache_key.h"
#include "core/error.h"
#include "core/guarded.h"
#include "core/lru_cache.h"
#include "core/render_flights.h"
#include "markup/markup_state.h"

namespace kv {

class MuPdfDoc;
class FileWatcher;
class OcrCache;

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;
// Shared handles: a long step (OCR) keeps its document alive without holding the map's lock.
using DocumentMap = std::unordered_map<std::string, std::shared_ptr<MuPdfDoc>>;
// Both image caches hold immutable shared bodies, so a hit is answered without a copy.
using ImageCache = LruCache<CacheKey, SharedBytes, CacheKeyHash>;

// The page list shows every page of a plan set as a small PNG (tens of KB): the count leaves room
// for a set of hundreds of sheets, the byte budget below bounds the memory.
inline constexpr std::size_t kPngCacheCapacity = 1024;
inline constexpr std::size_t kDefaultRgbaCacheCapacity = 8;
// Bytes each image cache may hold besides its count. The RGBA one fits three of the largest
// images a render gives (128 MB each): the sheet shown and both neighbours the canvas prefetches,
// with room for their fitted first images.
inline constexpr std::size_t kRgbaCacheBudget = std::size_t{384} << 20;
inline constexpr std::size_t kPngCacheBudget = std::size_t{64} << 20;

// The RGBA cache capacity from the text of KORVANEL_RGBA_CACHE_SIZE (null when unset).
std::size_t rgba_cache_capacity_from(const char* text);

struct AppState {
  // Reads KORVANEL_RGBA_CACHE_SIZE once.
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  RwGuarded<DocumentMap> documents;
  Guarded<ImageCache> page_cache;  // PNG pages and tiles
  Guarded<ImageCache> rgba_cache;  // RgbaBody pages and tiles
  RenderFlights render_flights;    // images of either cache being rendered
  RwGuarded<MarkupStore> markups;
  Guarded<std::optional<std::string>> pending_open_path;

  // Runs `query(const MarkupStore&)` under the read lock and returns its value. A poisoned lock
  // answers StateLock without running it. Exceptions of `query` pass through (and poison the lock).
  template <class Fn>
  auto with_markup_store(Fn query) -> AppResult<std::invoke_result_t<Fn, const MarkupStore&>> {
    auto store = markups.read();
    if (store.poisoned()) return unexpected(AppError::state_lock());
    return query(*store);
  }
  // The same under the write lock, for `change(MarkupStore&)`.
  template <class Fn>
  auto with_markup_store_mut(Fn change) -> AppResult<std::invoke_result_t<Fn, MarkupStore&>> {
    auto store = markups.write();
    if (store.poisoned()) return unexpected(AppError::state_lock());
    return change(*store);
  }
  std::unique_ptr<OcrCache> ocr_cache;  // OCR results of pages without a text layer
  // One watcher for every open document. Declared last: it stops before the rest goes.
  std::unique_ptr<FileWatcher> file_watcher;
};

}  // namespace kv
