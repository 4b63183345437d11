// Extractions nobody waits for any more (the project closed, the PDF removed), by document id.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kv {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class IngestionCancels {
 public:
  static IngestionCancels& shared();

  // The flag of one ingestion of `id`, set by cancel(id) until end() is called with it.
  CancelFlag begin(const std::string& id);
  void end(const std::string& id, const CancelFlag& flag);
  // Sets the flag of every running ingestion of `id`; answers how many there were.
  int cancel(const std::string& id);

 private:
  std::mutex mutex_;
  std::multimap<std::string, CancelFlag> running_;
};

// begin() and end() for one scope.
class IngestionRun {
 public:
  explicit IngestionRun(std::string id) : id_(std::move(id)), flag_(IngestionCancels::shared().begin(id_)) {}
  ~IngestionRun() { IngestionCancels::shared().end(id_, flag_); }
  IngestionRun(const IngestionRun&) = delete;
  IngestionRun& operator=(const IngestionRun&) = delete;
  const std::atomic<bool>& cancelled() const { return *flag_; }

 private:
  std::string id_;
  CancelFlag flag_;
};

}  // namespace kv
