// The ingestions of each document id under way. One of them at a time extracts the document and
// writes its index (the index and the journal beside it are its own while it runs). A request for
// the same content while it runs follows it and answers what it answers; a request for other
// content (the file changed on disk since) supersedes it: the older one stops reading pages and
// answers what the newer one answers, so that the index and every answer reflect the newest file.
// A cancel stops every request of the document, whatever its part.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/expected.h"
#include "json/json.h"

namespace kv {

class IngestionRuns {
 public:
  using Answer = Expected<Json, std::string>;

 private:
  struct Entry {
    uint64_t generation = 0;  // admission order within its document; 0 until admitted
    std::string key;
    std::stop_source stop;
    bool cancelled = false;
    bool superseded = false;
    bool settled = false;         // its result is being written: too late to supersede
    uint64_t answer_from = 0;     // takes the first answer of this generation or a later one
  };
  struct Doc {
    std::vector<Entry*> requests;
    Entry* current = nullptr;  // the newest request that leads or waits to lead
    Entry* leading = nullptr;
    uint64_t generations = 0;
    uint64_t answer_generation = 0;
    std::shared_ptr<const Answer> answer;  // the latest leader's
  };

 public:
  static IngestionRuns& shared();

  // Stops every request of `id` under way; answers how many there were.
  int cancel(const std::string& id);

  // One ingest_file request, known to cancel() from its construction to its end.
  class Request {
   public:
    Request(IngestionRuns& runs, std::string id);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    enum class Turn {
      Lead,       // extract, write the index, then end_lead()
      Follow,     // another request answers for this one: answer()
      Cancelled,
    };
    // Called once the content is known. Waits while an older request of the document with other
    // content stops, or one with a result is writing it.
    Turn admit(const std::string& content_key);

    // Requested once the request is cancelled or superseded.
    std::stop_token stop_token() const { return entry_.stop.get_token(); }
    bool cancelled() const;
    bool superseded() const;
    // Whether the leader's result stands and may be written: false once superseded; once true, a
    // newer request waits for the lead to end instead of superseding it.
    bool settle();
    // Ends the lead; the answer goes to those that follow, unless it was superseded (nothing).
    void end_lead(std::optional<Answer> answer);
    // The answer that stands for this one's: its leader's, or for a superseded request the newer
    // one's. Nothing when it is cancelled first.
    std::optional<Answer> answer();

   private:
    void release(std::unique_lock<std::mutex>& lock);

    IngestionRuns& runs_;
    std::string id_;
    Entry entry_;
    bool leads_ = false;
  };

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Doc> docs_;
};

}  // namespace kv
