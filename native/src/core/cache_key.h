// The key of both page-image caches: document id, page index and a variant text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

struct CacheKey {
  std::string doc_id;
  int32_t page = 0;
  std::string variant;

  bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.doc_id);
    h ^= std::hash<int32_t>{}(k.page) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string>{}(k.variant) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

}  // namespace kv
