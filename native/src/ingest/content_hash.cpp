#include "ingest/content_hash.h"

#include <algorithm>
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

ContentHasher::ContentHasher() : h1_(kK1), h2_(kK2) {}

void ContentHasher::mix(uint64_t w) {
  h1_ = fold_multiply(h1_ ^ w, kK3);
  h2_ = fold_multiply(h2_ + w, kK1) ^ (h2_ >> 29);
}

void ContentHasher::update(std::string_view bytes) {
  size_ += bytes.size();
  if (pending_size_ > 0) {
    const std::size_t n = std::min(bytes.size(), sizeof pending_ - pending_size_);
    std::memcpy(pending_ + pending_size_, bytes.data(), n);
    pending_size_ += n;
    bytes.remove_prefix(n);
    if (pending_size_ < sizeof pending_) return;
    uint64_t w;
    std::memcpy(&w, pending_, 8);
    mix(w);
    pending_size_ = 0;
  }
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    mix(w);
  }
  pending_size_ = bytes.size() - i;
  std::memcpy(pending_, bytes.data() + i, pending_size_);
}

std::string ContentHasher::finish() const {
  uint64_t tail = 0;
  std::memcpy(&tail, pending_, pending_size_);
  // The length goes in last: it is known only once the whole file has been read.
  uint64_t h1 = fold_multiply(h1_ ^ tail ^ size_, kK2);
  uint64_t h2 = fold_multiply((h2_ + size_) ^ h1, kK3 ^ tail);
  h1 = fold_multiply(h1, kK1 ^ h2);
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));
  return out;
}

std::string content_hash(std::string_view bytes) {
  ContentHasher h;
  h.update(bytes);
  return h.finish();
}

}  // namespace kv
