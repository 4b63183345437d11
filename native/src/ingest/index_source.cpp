/*
 * Takes a file's identity from one stat, keeps it with the content hash in the index's metadata,
 * and later tells whether the file has changed. The comparison runs from cheap to dear: the
 * recorded stat fields first, then the size alone, and the hash, which reads the file, only when
 * those leave the question open.
 */
#include "ingest/index_source.h"

#include <sys/stat.h>

#include <type_traits>

#include "ingest/file_bytes.h"

namespace kv {

namespace {

// All five fields must be there with the right type: a single one missing voids the whole record,
// and index_outdated then answers true.
std::optional<IndexSource> recorded_source(const Json& metadata) {
  if (!metadata.is_object()) return std::nullopt;
  auto source = metadata.find("source");
  if (source == metadata.end() || !source->is_object()) return std::nullopt;
  IndexSource out;
  const auto text = [&](const char* key, std::string& into) {
    auto v = source->find(key);
    if (v == source->end() || !v->is_string()) return false;
    into = v->get<std::string>();
    return true;
  };
  const auto number = [&](const char* key, auto& into) {
    auto v = source->find(key);
    if (v == source->end() || !v->is_number_integer()) return false;
    into = v->get<std::remove_reference_t<decltype(into)>>();
    return true;
  };
  if (!text("path", out.path) || !text("content_hash", out.content_hash) || !number("size", out.size) ||
      !number("modified_ns", out.modified_ns) || !number("inode", out.inode))
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<IndexSource> stat_index_source(const std::string& path) {
  struct stat st {};
  // c_str() ends at an embedded NUL, so without this test stat would examine another, shorter
  // path.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  IndexSource out;
  out.path = path;
  out.size = static_cast<uint64_t>(st.st_size);
  // Widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
  out.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.inode = static_cast<uint64_t>(st.st_ino);
  return out;
}

void record_index_source(IngestionResult& index, const IndexSource& source) {
  if (!index.metadata.is_object()) return;
  index.metadata["source"] = Json{{"path", source.path},         {"size", source.size},
                                  {"modified_ns", source.modified_ns}, {"inode", source.inode},
                                  {"content_hash", source.content_hash}};
}

bool index_outdated(const IngestionResult& index, const std::string& path) {
  auto now = stat_index_source(path);
  if (!now) return false;
  auto built = recorded_source(index.metadata);
  if (!built) return true;
  if (built->path == now->path && built->size == now->size && built->modified_ns == now->modified_ns &&
      built->inode == now->inode)
    return false;
  // Another size proves other content without reading the file.
  if (built->size != now->size) return true;
  auto hash = hash_ingest_file(path);
  return hash && *hash != built->content_hash;
}

}  // namespace kv
