// The search index records: what ingestion returns and what the index file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/read.h"

namespace kv {

struct PageText {
  int32_t page_index = 0;
  std::string text;
  uint64_t start_offset = 0;  // bytes into IngestionResult::text, inclusive
  uint64_t end_offset = 0;    // exclusive
};

struct IngestionResult {
  std::string doc_id;
  std::string text;
  std::vector<PageText> pages;
  int32_t page_count = 0;
  Json metadata;
};

// Keys in declaration order.
Json to_json(const IngestionResult& r);

std::optional<std::string> read_json(const Json& v, PageText& out);

// Reads either form the index file may hold: an object with all five keys (any order, others
// ignored, none repeated) or an array of the five values; the same for each PageText. Returns
// the error text ("missing field `text`", "duplicate field `text`", "invalid type: ..., expected
// struct IngestionResult", "invalid length 3, expected struct PageText with 4 elements").
std::optional<std::string> read_ingestion_result(const ParsedJson& parsed, IngestionResult& out);

}  // namespace kv
