// What a search index was built from, kept in its metadata under "source": the file's path, size,
// modification time, inode and content hash. Reopening a plan compares the file with it: an
// unchanged file costs a stat, a file at another place (an archive extracted anew) a hash, and
// only other content needs the index rebuilt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/expected.h"
#include "ingest/ingestion_types.h"

namespace kv {

struct IndexSource {
  std::string path;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t inode = 0;
  std::string content_hash;  // ContentHasher's, of the whole file
};

// The file's place, size, time and inode (no hash yet), or nothing when it cannot be examined.
// Never throws but bad_alloc.
std::optional<IndexSource> stat_index_source(const std::string& path);

// Records the source in the index's metadata (an object; other metadata is left alone).
void record_index_source(IngestionResult& index, const IndexSource& source);

// Whether the index was built from other content than the file at `path` holds now: an index
// with no source recorded (written before sources were) counts as built from other content. A
// file that cannot be examined or read counts as unchanged: there is nothing to build from.
// Never throws but bad_alloc.
bool index_outdated(const IngestionResult& index, const std::string& path);

}  // namespace kv
