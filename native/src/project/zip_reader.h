// Reading a project archive: the archive's directory, named stored entries, streamed copies,
// through the archive module (libzip), loaded by the first archive read. Entry names are never
// turned into paths. Errors are libzip's message texts. Never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "project/archive_module_api.h"
#include "settings/file_io.h"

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
    const ArchiveModuleApi* api;
    void operator()(ZipArchive* archive) const { api->close(archive); }
  };
  ZipReader(const ArchiveModuleApi* api, ZipArchive* archive) : api_(api), archive_(archive, Closer{api}) {}
  // The entry's bytes, `chunk` at a time, to `sink`.
  DoneResult read_entry(uint64_t index, std::size_t chunk, const ChunkSink& sink) const;

  const ArchiveModuleApi* api_;
  std::unique_ptr<ZipArchive, Closer> archive_;
};

}  // namespace kv
