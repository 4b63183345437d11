// IngestionService: extracts a document with the DocumentExtractor and splits the result into
// per-page texts with byte offsets into the joined text. Holds no state and no application lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "core/expected.h"
#include "ingest/document_extractor.h"
#include "ingest/index_source.h"
#include "ingest/ingestion_types.h"

namespace kv {

enum class IngestionErrorKind { FileNotFound, ExtractionFailed };

struct IngestionError {
  IngestionErrorKind kind;
  std::string detail;
  // "File not found: <path>" or "Extraction failed: <the extractor's text>".
  std::string message() const;
};

// A document whose file has been examined and its content identified, not yet extracted.
struct PreparedIngestion {
  std::string doc_id;
  std::string path;
  // Examined before it is read: a file changed meanwhile then differs from what the index records.
  std::optional<IndexSource> source;
  IdentifiedFile file;
  std::chrono::steady_clock::time_point started;
};

class IngestionService {
 public:
  // Examines the file and identifies its content; then extracts it and builds the record. Both
  // write the "Ingestion:" log lines to standard output and never throw but bad_alloc. The first
  // step alone lets its caller decide whether the second runs at all. `journal` and `stop`: see
  // DocumentExtractor::extract.
  static Expected<PreparedIngestion, IngestionError> prepare(const std::string& doc_id, const std::string& path,
                                                             const DocumentExtractor& extractor);
  static Expected<IngestionResult, IngestionError> finish(const PreparedIngestion& prepared,
                                                          DocumentExtractor& extractor,
                                                          const std::filesystem::path& journal = {},
                                                          std::stop_token stop = {});
};

// The record from an extraction: with per-page contents each page's range covers its text and
// the "\n" after it; without, one page 0 covers the whole content.
IngestionResult build_ingestion_result(const std::string& doc_id, const Extraction& extraction);

}  // namespace kv
