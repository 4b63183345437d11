/*
 * Serves embedded files by binary search in a sorted table, followed by brotli decompression into
 * a buffer sized from the entry. The compressing function produces streams that brotli_decompress
 * can read back, given their original size.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "assets/asset_path.h"

namespace kv {

Bytes brotli_compress(const uint8_t* data, std::size_t size, int quality) {
  Bytes out(BrotliEncoderMaxCompressedSize(size) + 64);
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size, data, &out_size, out.data()))
    throw std::runtime_error("brotli compression failed");
  out.resize(out_size);
  return out;
}

std::optional<Bytes> brotli_decompress(const uint8_t* data, std::size_t size, std::size_t expected_size) {
  Bytes out(expected_size + 1);  // one spare byte shows a stream longer than recorded
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(size, data, &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != expected_size)
    return std::nullopt;
  out.resize(out_size);
  return out;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  auto key = asset_key_for_request(request_path);
  if (!key) return std::nullopt;
  // The search orders by strcmp, that is by unsigned bytes, so the table must be sorted the same
  // way or existing entries are missed.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), *key,
                             [](const EmbeddedAsset& a, const std::string& k) { return std::strcmp(a.path, k.c_str()) < 0; });
  // lower_bound gives the first path not below the key; for a missing key that is a neighbour,
  // which this comparison refuses.
  if (it == entries_.end() || *key != it->path) return std::nullopt;
  auto body = brotli_decompress(it->begin, static_cast<std::size_t>(it->end - it->begin), it->size);
  if (!body) return std::nullopt;
  return ServedAsset{mime_type_for(*key), std::move(*body)};
}

}  // namespace kv
