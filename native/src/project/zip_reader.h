// Reading a project archive with libzip: the archive's directory, named stored entries, streamed
// copies. Entry names are never turned into paths. Errors are libzip's message texts. Never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/file_io.h"

struct zip;

namespace kv {

class ZipReader {
 public:
  // Reads the directory of the archive open on `fd` (taken over). Refuses archives with an entry
  // name that is absolute or has a ".." component, and archives whose entries overlap; libzip
  // refuses a name given twice.
  static Expected<ZipReader, std::string> open(UniqueFd fd);

  // The index of the entry of exactly this name, or libzip's "not found" message.
  Expected<uint64_t, std::string> locate(const std::string& name) const;
  // The whole entry; only stored entries are read.
  TextResult read_all(uint64_t index) const;
  // Streams the entry into `out`; only stored entries are read.
  DoneResult copy_to(uint64_t index, int out) const;
  // Streams the entry to `sink` a chunk at a time (stored entries only); the first failure of
  // `sink` ends the copy with its message.
  using ChunkSink = std::function<DoneResult(const char* data, std::size_t size)>;
  DoneResult stream(uint64_t index, const ChunkSink& sink) const;
  // The entry of a document's PDF: "pdfs/" + its stem + ".pdf", or the name archives used before
  // stems carried a hash. The index and the name, or nothing.
  std::optional<std::pair<uint64_t, std::string>> locate_pdf(const std::string& document_id) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipReader(zip* archive) : archive_(archive) {}
  DoneResult check_stored(uint64_t index, uint64_t* size) const;

  std::unique_ptr<zip, Closer> archive_;
};

}  // namespace kv
