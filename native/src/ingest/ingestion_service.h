// IngestionService: extracts a document with the DocumentExtractor and splits the result into
// per-page texts with byte offsets into the joined text. Holds no state and no application lock.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"
#include "ingest/document_extractor.h"
#include "ingest/ingestion_types.h"

namespace kv {

enum class IngestionErrorKind { FileNotFound, ExtractionFailed };

struct IngestionError {
  IngestionErrorKind kind;
  std::string detail;
  // "File not found: <path>" or "Extraction failed: <the extractor's text>".
  std::string message() const;
};

class IngestionService {
 public:
  // Writes the "Ingestion:" log lines to standard output. `journal` and `cancelled`: see
  // DocumentExtractor::extract. Never throws but bad_alloc.
  static Expected<IngestionResult, IngestionError> ingest_document(const std::string& doc_id,
                                                                   const std::string& path,
                                                                   DocumentExtractor& extractor,
                                                                   const std::filesystem::path& journal = {},
                                                                   const std::atomic<bool>* cancelled = nullptr);
};

// The record from an extraction: with per-page contents each page's range covers its text and
// the "\n" after it; without, one page 0 covers the whole content.
IngestionResult build_ingestion_result(const std::string& doc_id, const Extraction& extraction);

}  // namespace kv
