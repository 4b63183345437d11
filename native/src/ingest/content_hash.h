// A 128-bit hash of a file's bytes, the key of the extraction result cache. Not cryptographic:
// it tells unchanged files apart from changed ones, nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Takes the bytes in pieces of any size, so a large file is hashed as it is read; the result is
// the same however the bytes are cut.
class ContentHasher {
 public:
  ContentHasher();
  void update(std::string_view bytes);
  // 32 lower-case hexadecimal digits. Never throws but bad_alloc.
  std::string finish() const;

 private:
  void mix(uint64_t word);

  uint64_t h1_, h2_;
  uint64_t size_ = 0;
  unsigned char pending_[8] = {};  // bytes short of a whole word, waiting for the next piece
  std::size_t pending_size_ = 0;
};

// The hash of bytes held whole. Never throws but bad_alloc.
std::string content_hash(std::string_view bytes);

}  // namespace kv
