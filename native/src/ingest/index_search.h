// Search in a document's stored index: snippets around the case-insensitive matches on one page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ingest/ingestion_types.h"
#include "json/json.h"

namespace kv {

struct SmartSearchMatch {
  std::string snippet;     // up to 30 bytes either side of the match, newlines as blanks
  int32_t page_index = 0;
  uint64_t char_offset = 0;  // bytes from the start of the match's page range
};

struct IndexSearchResult {
  std::string doc_id;
  std::vector<SmartSearchMatch> matches;  // text order, at most 50
};

inline constexpr std::size_t kMaxIndexMatches = 50;

// The matches of `query` that start on page `page_idx`. A match in no page range counts as page 0
// with its offset from the start of the text. An empty query matches at every character position.
std::vector<SmartSearchMatch> search_ingested(const IngestionResult& index, int32_t page_idx,
                                              const std::string& query);

Json to_json(const IndexSearchResult& r);

}  // namespace kv
