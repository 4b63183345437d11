// OCR results of whole pages, per (document id, page), kept until the document under that id is
// replaced: an entry remembers which open handle it was made from and is stale once that handle
// is gone or another one holds the id. Thread-safe; nothing here throws but bad_alloc.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "core/cache_key.h"
#include "core/lru_cache.h"
#include "ocr/ocr_types.h"

namespace kv {

class MuPdfDoc;

class OcrCache {
 public:
  // A dense scanned sheet holds up to a few thousand characters; 64 pages stay well under 100 MB.
  explicit OcrCache(std::size_t capacity = 64) : entries_(capacity) {}

  // The page's result made from this very handle, or null.
  std::shared_ptr<const OcrPage> find(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc, int32_t page);
  void store(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc, int32_t page,
             std::shared_ptr<const OcrPage> result);

 private:
  struct Entry {
    std::weak_ptr<MuPdfDoc> doc;
    std::shared_ptr<const OcrPage> page;
  };
  std::mutex mutex_;
  LruCache<CacheKey, Entry, CacheKeyHash> entries_;
};

}  // namespace kv
