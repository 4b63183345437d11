/*
 * Converts index records to JSON and back. Writing builds the objects key by key; reading names
 * each required field to a StructReader, which fills the record or returns the error text, and the
 * page list relies on read_json for its elements.
 */
#include "ingest/ingestion_types.h"

#include "json/struct_reader.h"

namespace kv {

std::optional<std::string> read_json(const Json& v, PageText& out) {
  return StructReader("PageText")
      .required("page_index", out.page_index)
      .required("text", out.text)
      .required("start_offset", out.start_offset)
      .required("end_offset", out.end_offset)
      .read(v);
}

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

// Repeated keys are looked for before the fields are read, so they are reported first even if a
// field is missing too; a second "text" key gives "duplicate field `text`".
std::optional<std::string> read_ingestion_result(const ParsedJson& parsed, IngestionResult& out) {
  // The metadata is a free value, so a repeated key inside it is no error.
  for (const auto& [member, key] : parsed.duplicates)
    if (member != "metadata") return "duplicate field `" + key + "`";
  return StructReader("IngestionResult")
      .required("doc_id", out.doc_id)
      .required("text", out.text)
      .required("pages", out.pages)
      .required("page_count", out.page_count)
      .required("metadata", out.metadata)
      .read(parsed.value);
}

}  // namespace kv
