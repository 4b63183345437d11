/*
 * Turns a file into an index record in two steps, so that a caller can stop between them. The
 * first checks that the path exists, takes its stat and identifies the content; the second
 * extracts that content, joins the page texts and adds the source record. What the second step
 * needs from the first travels in the prepared value, and failures come back as an error kind with
 * a detail text.
 */
#include "ingest/ingestion_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ingest/index_source.h"
#include "ingest/log_text.h"
#include "text/utf8_text.h"

namespace kv {

std::string IngestionError::message() const {
  return (kind == IngestionErrorKind::FileNotFound ? "File not found: " : "Extraction failed: ") + detail;
}

// Offsets count bytes and the ranges adjoin: pages "ab" and "c" give the text "ab\nc\n" with the
// ranges 0 to 3 and 3 to 5. The newline belongs to the range but not to the page's own text.
IngestionResult build_ingestion_result(const std::string& doc_id, const Extraction& extraction) {
  IngestionResult out;
  out.doc_id = doc_id;
  if (extraction.pages) {
    for (const auto& page : *extraction.pages) {
      PageText p;
      // Page numbers count from 1 in the extraction and from 0 in the index.
      p.page_index = page.page_number - 1;
      p.text = page.content;
      p.start_offset = out.text.size();
      out.text += page.content;
      out.text += '\n';
      p.end_offset = out.text.size();
      out.pages.push_back(std::move(p));
    }
    std::printf("Ingestion: Built %zu pages with offset tracking\n", out.pages.size());
  } else {
    out.text = extraction.content;
    // No newline is added here, so the range ends exactly at the content's size.
    out.pages.push_back(PageText{0, extraction.content, 0, extraction.content.size()});
    std::printf("Ingestion: No per-page data, using single page fallback\n");
  }
  // The list's length is held at the field's 32-bit limit, which no real plan set comes near.
  const auto listed = static_cast<int32_t>(std::min<std::size_t>(out.pages.size(), INT32_MAX));
  // A total given by the metadata wins over the length of the list, so page_count can differ from
  // pages.size().
  out.page_count = total_page_count(extraction.metadata).value_or(listed);
  out.metadata = extraction.metadata;
  std::fflush(stdout);
  return out;
}

namespace {

Unexpected<IngestionError> extraction_failed(std::chrono::steady_clock::time_point started, const std::string& why) {
  std::printf("Ingestion: Failed after %s: %s\n", elapsed_text(std::chrono::steady_clock::now() - started).c_str(),
              why.c_str());
  std::fflush(stdout);
  return unexpected(IngestionError{IngestionErrorKind::ExtractionFailed, why});
}

}  // namespace

Expected<PreparedIngestion, IngestionError> IngestionService::prepare(const std::string& doc_id, const std::string& path,
                                                                      const DocumentExtractor& extractor) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  // An embedded NUL is refused as not found, since system calls would see only the part of the
  // path before it.
  if (ec || path.find('\0') != std::string::npos || !std::filesystem::exists(st))
    return unexpected(IngestionError{IngestionErrorKind::FileNotFound, utf8_lossy(path)});
  PreparedIngestion out{doc_id, path, stat_index_source(path), {}, {}};
  std::printf("Ingestion: Starting extraction for %s with backend tesseract\n", debug_quoted(path).c_str());
  std::fflush(stdout);
  // The clock starts before the content is identified, so the time printed by finish also covers
  // that work and any wait of the caller between the two steps.
  out.started = std::chrono::steady_clock::now();
  auto file = extractor.identify(path);
  if (!file) return extraction_failed(out.started, file.error());
  out.file = std::move(*file);
  return out;
}

Expected<IngestionResult, IngestionError> IngestionService::finish(const PreparedIngestion& prepared,
                                                                   DocumentExtractor& extractor,
                                                                   const std::filesystem::path& journal,
                                                                   std::stop_token stop) {
  auto outcome = extractor.extract(prepared.file, journal, stop);
  if (!outcome) return extraction_failed(prepared.started, outcome.error());
  const auto elapsed = std::chrono::steady_clock::now() - prepared.started;
  if (outcome->from_cache) std::printf("Ingestion: Extraction answered from the result cache\n");
  std::printf("Ingestion: Extraction finished in %s. Content len: %zu\n", elapsed_text(elapsed).c_str(),
              outcome->result->content.size());
  IngestionResult result = build_ingestion_result(prepared.doc_id, *outcome->result);
  // Without a stat from prepare nothing is recorded. Otherwise the hash comes from the
  // extraction's own outcome, which spares another read of the file, and goes into a copy because
  // the prepared value is const.
  if (prepared.source) {
    IndexSource source = *prepared.source;
    source.content_hash = outcome->content_hash;
    record_index_source(result, source);
  }
  return result;
}

}  // namespace kv
