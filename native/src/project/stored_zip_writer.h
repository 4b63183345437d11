// A zip writer for stored (uncompressed) entries with fixed attributes: method 0, dated
// 1980-01-01 00:00, Unix mode 0644, no extra fields, no encryption, no ZIP64. Entry data are
// streamed; each local header is patched with its CRC and sizes once the entry is complete.
// Errors are the operating system's message or a limit's text. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/file_io.h"

namespace kv {

class StoredZipWriter {
 public:
  // Takes the descriptor of a new, empty, seekable file.
  explicit StoredZipWriter(UniqueFd fd);

  // Writes the entry's local header; the previous entry must be finished.
  DoneResult begin_entry(const std::string& name);
  DoneResult write(const void* data, std::size_t size);
  // Streams everything readable from `in` into the entry.
  DoneResult write_from(int in);
  // Fills the CRC and sizes into the entry's local header.
  DoneResult finish_entry();
  // Writes the central directory and closes the file.
  DoneResult finish();

 private:
  struct Entry {
    std::string name;
    uint64_t header_offset = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
  };
  DoneResult append(const std::string& bytes);

  UniqueFd fd_;
  uint64_t offset_ = 0;
  std::vector<Entry> entries_;
  bool open_entry_ = false;
};

}  // namespace kv
