#include "ingest/content_hash.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kv {

namespace {

uint64_t fold_multiply(uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

constexpr uint64_t kK1 = 0xa0761d6478bd642fULL, kK2 = 0xe7037ed1a0b428dbULL, kK3 = 0x8ebc6af09c88c6e3ULL;

}  // namespace

std::string content_hash(std::string_view bytes) {
  uint64_t h1 = kK1 ^ bytes.size(), h2 = kK2 + bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h1 = fold_multiply(h1 ^ w, kK3);
    h2 = fold_multiply(h2 + w, kK1) ^ (h2 >> 29);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h1 = fold_multiply(h1 ^ tail, kK2);
  h2 = fold_multiply(h2 ^ h1, kK3 ^ tail);
  h1 = fold_multiply(h1, kK1 ^ h2);
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));
  return out;
}

}  // namespace kv
