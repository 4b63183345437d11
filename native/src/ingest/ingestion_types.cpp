#include "ingest/ingestion_types.h"

namespace kv {

namespace {

std::optional<std::string> read_u64(const Json& v, uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
    return std::nullopt;
  }
  if (v.is_number_integer()) return "invalid value: " + describe_json_value(v) + ", expected u64";
  return invalid_type(v, "u64");
}

// A record given as an array: exactly `n` values in declaration order.
std::optional<std::string> check_length(const Json& v, std::size_t n, const char* name) {
  if (v.size() == n) return std::nullopt;
  return "invalid length " + std::to_string(v.size()) + ", expected struct " + name + " with " + std::to_string(n) +
         " elements";
}

std::optional<std::string> read_page(const Json& v, PageText& out) {
  if (v.is_array()) {
    if (auto e = check_length(v, 4, "PageText")) return e;
    if (auto e = read_json(v[0], out.page_index)) return e;
    if (auto e = read_json(v[1], out.text)) return e;
    if (auto e = read_u64(v[2], out.start_offset)) return e;
    return read_u64(v[3], out.end_offset);
  }
  RecordReader r(v, "PageText");
  r.field("page_index", out.page_index);
  r.field("text", out.text);
  if (r.error()) return r.error();
  for (const char* key : {"start_offset", "end_offset"}) {
    auto it = v.find(key);
    if (it == v.end()) return std::string("missing field `") + key + "`";
    if (auto e = read_u64(*it, key[0] == 's' ? out.start_offset : out.end_offset)) return e;
  }
  return std::nullopt;
}

std::optional<std::string> read_pages(const Json& v, std::vector<PageText>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  out.reserve(v.size());
  for (const auto& item : v) {
    PageText p;
    if (auto e = read_page(item, p)) return e;
    out.push_back(std::move(p));
  }
  return std::nullopt;
}

}  // namespace

Json to_json(const IngestionResult& r) {
  Json pages = Json::array();
  for (const auto& p : r.pages) {
    Json page = Json::object();
    page["page_index"] = p.page_index;
    page["text"] = p.text;
    page["start_offset"] = p.start_offset;
    page["end_offset"] = p.end_offset;
    pages.push_back(std::move(page));
  }
  Json out = Json::object();
  out["doc_id"] = r.doc_id;
  out["text"] = r.text;
  out["pages"] = std::move(pages);
  out["page_count"] = r.page_count;
  out["metadata"] = r.metadata;
  return out;
}

std::optional<std::string> read_ingestion_result(const ParsedJson& parsed, IngestionResult& out) {
  const Json& v = parsed.value;
  if (v.is_array()) {
    if (auto e = check_length(v, 5, "IngestionResult")) return e;
    if (auto e = read_json(v[0], out.doc_id)) return e;
    if (auto e = read_json(v[1], out.text)) return e;
    if (auto e = read_pages(v[2], out.pages)) return e;
    if (auto e = read_json(v[3], out.page_count)) return e;
    out.metadata = v[4];
    return std::nullopt;
  }
  // The metadata is a free value, so a repeated key inside it is no error.
  for (const auto& [member, key] : parsed.duplicates)
    if (member != "metadata") return "duplicate field `" + key + "`";
  RecordReader r(v, "IngestionResult");
  r.field("doc_id", out.doc_id);
  r.field("text", out.text);
  if (r.error()) return r.error();
  auto pages = v.find("pages");
  if (pages == v.end()) return std::string("missing field `pages`");
  if (auto e = read_pages(*pages, out.pages)) return e;
  r.field("page_count", out.page_count);
  if (r.error()) return r.error();
  auto metadata = v.find("metadata");
  if (metadata == v.end()) return std::string("missing field `metadata`");
  out.metadata = *metadata;
  return std::nullopt;
}

}  // namespace kv
