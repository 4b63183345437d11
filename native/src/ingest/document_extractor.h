// DocumentExtractor: the text, pages and metadata of a PDF or an image file, recognised by its
// first bytes (never by its name), so it cannot be used to read other files.
//
// PDF: each page's MuPDF structured text; a page with (almost) no text layer is rendered in grey
// at 300 dpi and read by OCR after Leptonica's preparation (Otsu binarisation, deskew). Pages are
// processed in parallel on the OCR workers, each worker on its own MuPDF context. Image: one OCR-ed page.
// Results are cached in memory by a hash of the file's bytes and the settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/lru_cache.h"
#include "json/json.h"

namespace kv {

struct ExtractedPage {
  int32_t page_number = 1;  // 1-based
  std::string content;
};

struct Extraction {
  std::string content;  // the pages' contents, one "\n" after each
  std::optional<std::vector<ExtractedPage>> pages;
  // "mime_type", the document's own keys ("format", "title", ...), and "pages": {"total_count"}.
  Json metadata;
};

// The page structure's total page count, when the metadata has one that fits the index's 32-bit
// page count and is not negative.
std::optional<int32_t> total_page_count(const Json& metadata);

struct ExtractionSettings {
  int ocr_dpi = 300;  // a page without any text-layer character is read by OCR at this resolution
};

inline constexpr const char* kExtractionCancelled = "cancelled";

struct ExtractOutcome {
  std::shared_ptr<const Extraction> result;  // shared with the cache
  bool from_cache = false;
  std::string content_hash;  // of the file's bytes as they were read
};

class DocumentExtractor {
 public:
  explicit DocumentExtractor(ExtractionSettings settings = {}, std::size_t cache_entries = 16);

  // The process-wide extractor and its cache.
  static DocumentExtractor& shared();

  // Errors are message texts ("not a PDF or an image file", "Failed to read file: ...").
  // With a `journal` file, a PDF's pages are recorded there as they are read, and pages recorded
  // by an earlier extraction of the same content and settings are taken from it, not read again
  // (see ExtractionJournal). Once `cancelled` is set no further page is read and the extraction
  // fails with kExtractionCancelled, cached nowhere. Thread-safe; never throws but bad_alloc.
  Expected<ExtractOutcome, std::string> extract(const std::filesystem::path& path,
                                                const std::filesystem::path& journal = {},
                                                const std::atomic<bool>* cancelled = nullptr);

 private:
  ExtractionSettings settings_;
  std::mutex cache_mutex_;
  LruCache<std::string, std::shared_ptr<const Extraction>> cache_;
};

}  // namespace kv
