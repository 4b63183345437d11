// A least-recently-used cache with a capacity counted in entries and, when given a weight for
// each value, a budget for the sum of the weights (bytes): a count alone lets a few large page
// images hold gigabytes.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv {

template <class K, class V, class Hash = std::hash<K>>
class LruCache {
 public:
  using Weigh = std::function<std::size_t(const V&)>;
  static constexpr std::size_t kNoBudget = std::numeric_limits<std::size_t>::max();

  explicit LruCache(std::size_t capacity, std::size_t budget = kNoBudget, Weigh weigh = nullptr)
      : capacity_(capacity ? capacity : 1), budget_(budget), weigh_(std::move(weigh)) {}

  std::size_t capacity() const { return capacity_; }
  std::size_t budget() const { return budget_; }
  std::size_t size() const { return index_.size(); }
  // The sum of the weights of the entries held.
  std::size_t weight() const { return weight_; }

  // A hit becomes the most recently used entry. The pointer lives until the next change.
  const V* get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &std::get<1>(*it->second);
  }

  // Presence without touching recency.
  bool contains(const K& key) const { return index_.count(key) != 0; }

  // The value without touching recency; the pointer lives until the next change.
  const V* peek(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &std::get<1>(*it->second);
  }

  // Inserts or replaces, as the most recently used entry, after evicting the least recently used
  // ones until both the count and the weight fit. A value heavier than the whole budget is not
  // kept (and an entry of its key goes, as it is outdated): false.
  bool put(K key, V value) {
    const std::size_t w = weigh_ ? weigh_(value) : 0;
    remove(key);
    if (w > budget_) return false;
    while (!order_.empty() && (index_.size() >= capacity_ || budget_ - weight_ < w)) evict_oldest();
    order_.emplace_front(std::move(key), std::move(value), w);
    index_.emplace(std::get<0>(order_.front()), order_.begin());
    weight_ += w;
    return true;
  }

  bool remove(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    weight_ -= std::get<2>(*it->second);
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }

  // Keys from most to least recently used.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(order_.size());
    for (const auto& e : order_) out.push_back(std::get<0>(e));
    return out;
  }

 private:
  using Entry = std::tuple<K, V, std::size_t>;  // key, value, weight

  void evict_oldest() {
    weight_ -= std::get<2>(order_.back());
    index_.erase(std::get<0>(order_.back()));
    order_.pop_back();
  }

  std::size_t capacity_;
  std::size_t budget_;
  Weigh weigh_;
  std::size_t weight_ = 0;
  std::list<Entry> order_;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace kv
