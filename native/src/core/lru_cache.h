// A least-recently-used cache with a capacity counted in entries.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv {

template <class K, class V, class Hash = std::hash<K>>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return index_.size(); }

  // A hit becomes the most recently used entry. The pointer lives until the next change.
  const V* get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  // Presence without touching recency.
  bool contains(const K& key) const { return index_.count(key) != 0; }

  // Inserts or replaces; evicts the least recently used entry when full.
  void put(K key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    if (index_.size() >= capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(std::move(key), std::move(value));
    index_.emplace(order_.front().first, order_.begin());
  }

  bool remove(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }

  // Keys from most to least recently used.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(order_.size());
    for (const auto& e : order_) out.push_back(e.first);
    return out;
  }

 private:
  using Entry = std::pair<K, V>;
  std::size_t capacity_;
  std::list<Entry> order_;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace kv
