// The front end's built files embedded in the executable: a table sorted by request path, each
// entry one brotli stream, decompressed when it is served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_state.h"

namespace kv {

struct EmbeddedAsset {
  const char* path;            // request key, e.g. "/assets/index-x.js"
  const unsigned char* begin;  // the brotli stream
  const unsigned char* end;
  std::size_t size;            // decompressed size
};

struct ServedAsset {
  std::string content_type;
  Bytes body;
};

class AssetTable {
 public:
  // `entries` must be sorted by path and outlive the table.
  explicit AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

  // The asset for a request path ("%20" decoded, "/" is "/index.html"), or nothing: a path not
  // in the table, or a stream that does not decompress to its recorded size, is never answered
  // with other bytes.
  std::optional<ServedAsset> serve(std::string_view request_path) const;

  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const EmbeddedAsset> entries_;
};

// One brotli stream of `data` (quality 0..11). Throws std::runtime_error when it cannot.
Bytes brotli_compress(const uint8_t* data, std::size_t size, int quality);
// The decompressed bytes when the stream holds exactly `expected_size` bytes; nothing otherwise.
std::optional<Bytes> brotli_decompress(const uint8_t* data, std::size_t size, std::size_t expected_size);

}  // namespace kv
