/*
 * Looks up and stores whole-page OCR results under one lock, dropping an entry at lookup once its
 * document handle no longer matches.
 */
#include "ocr/ocr_cache.h"

namespace kv {

std::shared_ptr<const OcrPage> OcrCache::find(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc,
                                              int32_t page) {
  std::lock_guard<std::mutex> g(mutex_);
  CacheKey key{id, page, "ocr"};
  const Entry* e = entries_.get(key);
  if (!e) return nullptr;
  // An expired weak_ptr locks to null, so a closed document's entry fails this comparison against
  // a live `doc`.
  if (e->doc.lock() == doc) return e->page;
  entries_.remove(key);
  return nullptr;
}

void OcrCache::store(const std::string& id, const std::shared_ptr<MuPdfDoc>& doc, int32_t page,
                     std::shared_ptr<const OcrPage> result) {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.put(CacheKey{id, page, "ocr"}, Entry{doc, std::move(result)});
}

}  // namespace kv
