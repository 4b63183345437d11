// DocumentExtractor: the text, pages and metadata of a PDF or an image file, recognised by its
// first bytes (never by its name), so it cannot be used to read other files.
//
// PDF: each page's MuPDF structured text; a page with (almost) no text layer is rendered in grey
// at 300 dpi and read by OCR after Leptonica's preparation (Otsu binarisation, deskew). Pages are
// processed in parallel on the OCR workers, each worker on its own MuPDF context. Image: one OCR-ed page.
// Results are cached in memory by a hash of the file's bytes and the settings, and one content is
// extracted once at a time however many ask for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/lru_cache.h"
#include "core/flights.h"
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

// An extraction's result or its error text; nothing for one that stopped before its end.
using ExtractionFlights = Flights<std::string, std::optional<Expected<std::shared_ptr<const Extraction>, std::string>>>;

// A file whose kind and content are known, not yet extracted.
struct IdentifiedFile {
  std::filesystem::path path;
  bool pdf = false;
  const char* mime = "";
  std::string image;  // an image's bytes: it is decoded whole anyway
  std::string content_hash;
  std::string key;  // the content and the settings: the cache's and the journal's key
};

class DocumentExtractor {
 public:
  explicit DocumentExtractor(ExtractionSettings settings = {}, std::size_t cache_entries = 16);

  // The process-wide extractor and its cache.
  static DocumentExtractor& shared();

  // Reads the file's first bytes for its kind and all of them for its content hash. Errors are
  // message texts ("not a PDF or an image file", "Failed to read file: ..."). Never throws but
  // bad_alloc.
  Expected<IdentifiedFile, std::string> identify(const std::filesystem::path& path) const;

  // With a `journal` file, a PDF's pages are recorded there as they are read, and pages recorded
  // by an earlier extraction of the same content and settings are taken from it, not read again
  // (see ExtractionJournal). An extraction of the same content under way is joined, not run a
  // second time. Once `stop` is requested this request fails with kExtractionCancelled; the
  // extraction itself reads no further page once nobody else waits for it, and is then cached
  // nowhere. Thread-safe; never throws but bad_alloc.
  Expected<ExtractOutcome, std::string> extract(const IdentifiedFile& file, const std::filesystem::path& journal = {},
                                                std::stop_token stop = {});
  // identify() and extract() in one.
  Expected<ExtractOutcome, std::string> extract(const std::filesystem::path& path,
                                                const std::filesystem::path& journal = {}, std::stop_token stop = {});

  // Pages read from files so far, by their text layer or OCR: not those taken from the cache, a
  // journal or another extraction of the same content.
  uint64_t pages_read() const { return pages_read_.load(); }

 private:
  Expected<Extraction, std::string> run(const IdentifiedFile& file, const std::filesystem::path& journal,
                                        const ExtractionFlights::Lead& lead);

  ExtractionSettings settings_;
  std::atomic<uint64_t> pages_read_{0};
  std::mutex cache_mutex_;
  LruCache<std::string, std::shared_ptr<const Extraction>> cache_;
  ExtractionFlights flights_;
};

}  // namespace kv
