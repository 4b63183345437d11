/*
 * Keeps one flag per running extraction under its document id, several for one id if need be. The
 * mutex guards the map alone: the flags are atomic, so a run polls its own without locking.
 */
#include "ingest/ingestion_cancels.h"

namespace kv {

IngestionCancels& IngestionCancels::shared() {
  static IngestionCancels cancels;
  return cancels;
}

CancelFlag IngestionCancels::begin(const std::string& id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> g(mutex_);
  running_.emplace(id, flag);
  return flag;
}

void IngestionCancels::end(const std::string& id, const CancelFlag& flag) {
  std::lock_guard<std::mutex> g(mutex_);
  auto [first, last] = running_.equal_range(id);
  // Matched by pointer, so that other runs of the same id keep their entries.
  for (auto it = first; it != last; ++it)
    if (it->second == flag) {
      running_.erase(it);
      return;
    }
}

int IngestionCancels::cancel(const std::string& id) {
  std::lock_guard<std::mutex> g(mutex_);
  int count = 0;
  auto [first, last] = running_.equal_range(id);
  for (auto it = first; it != last; ++it, ++count) it->second->store(true);
  return count;
}

}  // namespace kv
