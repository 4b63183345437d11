/*
 * Decides, for requests on the same document, which one extracts and which ones wait for its
 * answer. A request registers on construction, is given its turn by admit, and then either leads,
 * settles and ends its lead, or waits in answer. One mutex guards all of this state, and one
 * condition variable wakes the waiters of every document, so each wait tests its own condition
 * again.
 */
#include "ingest/ingestion_runs.h"

#include <algorithm>
#include <cstdio>

namespace kv {

IngestionRuns& IngestionRuns::shared() {
  static IngestionRuns runs;
  return runs;
}

int IngestionRuns::cancel(const std::string& id) {
  std::lock_guard<std::mutex> g(mutex_);
  auto doc = docs_.find(id);
  if (doc == docs_.end()) return 0;
  for (Entry* e : doc->second.requests) {
    e->cancelled = true;
    e->stop.request_stop();
  }
  changed_.notify_all();
  return static_cast<int>(doc->second.requests.size());
}

IngestionRuns::Request::Request(IngestionRuns& runs, std::string id) : runs_(runs), id_(std::move(id)) {
  std::lock_guard<std::mutex> g(runs_.mutex_);
  runs_.docs_[id_].requests.push_back(&entry_);
}

// Still leading here means end_lead was not reached, so an error is published for the followers; a
// superseded lead leaves that to the newer request. The document's record goes with its last
// request, which keeps the Doc references held by waiting requests valid.
IngestionRuns::Request::~Request() {
  std::unique_lock<std::mutex> lock(runs_.mutex_);
  // Those that follow a lead must not wait for ever on one that ended without a word.
  if (leads_ && !entry_.superseded) {
    Doc& doc = runs_.docs_[id_];
    doc.answer = std::make_shared<const Answer>(unexpected(std::string("Internal error: the ingestion ended early")));
    doc.answer_generation = std::max(doc.answer_generation, entry_.generation);
  }
  release(lock);
  auto doc = runs_.docs_.find(id_);
  auto& requests = doc->second.requests;
  requests.erase(std::find(requests.begin(), requests.end(), &entry_));
  if (requests.empty()) runs_.docs_.erase(doc);
}

// The unused parameter shows that the caller holds the mutex. Each pointer is cleared only if it
// is this entry's, since a newer request may already be current while this one still leads.
void IngestionRuns::Request::release(std::unique_lock<std::mutex>&) {
  Doc& doc = runs_.docs_[id_];
  if (doc.leading == &entry_) doc.leading = nullptr;
  if (doc.current == &entry_) doc.current = nullptr;
  leads_ = false;
  runs_.changed_.notify_all();
}

IngestionRuns::Request::Turn IngestionRuns::Request::admit(const std::string& content_key) {
  std::unique_lock<std::mutex> lock(runs_.mutex_);
  Doc& doc = runs_.docs_[id_];
  entry_.key = content_key;
  entry_.generation = ++doc.generations;
  if (entry_.cancelled) return Turn::Cancelled;
  Entry* current = doc.current;
  // A current request that has been told to stop is not joined even for equal content, as it may
  // bring no result.
  if (current && current->key == content_key && !current->stop.stop_requested()) {
    entry_.answer_from = current->generation;
    std::printf("Ingestion: Joined the ingestion of the same content under way\n");
    std::fflush(stdout);
    return Turn::Follow;
  }
  if (current && current->key != content_key && !current->settled && !current->cancelled) {
    current->superseded = true;
    // Answers are matched by "this generation or later", so chains work: if 2 supersedes 1 and 3
    // supersedes 2, then 2 publishes nothing and the answer of 3 serves all three.
    current->answer_from = entry_.generation;
    current->stop.request_stop();
    std::printf("Ingestion: The file changed since its ingestion began: that one stops, this one answers for it\n");
    std::fflush(stdout);
  }
  doc.current = &entry_;
  runs_.changed_.notify_all();
  // A newer request may supersede this one before it ever leads; it then follows without having
  // extracted anything.
  runs_.changed_.wait(lock, [&] { return entry_.cancelled || entry_.superseded || doc.leading == nullptr; });
  if (entry_.cancelled) return Turn::Cancelled;
  if (entry_.superseded) return Turn::Follow;
  doc.leading = &entry_;
  leads_ = true;
  return Turn::Lead;
}

bool IngestionRuns::Request::cancelled() const {
  std::lock_guard<std::mutex> g(runs_.mutex_);
  return entry_.cancelled;
}

bool IngestionRuns::Request::superseded() const {
  std::lock_guard<std::mutex> g(runs_.mutex_);
  return entry_.superseded;
}

// Takes the same mutex as admit, so either the newer request supersedes first and this fails, or
// this succeeds and the newer one waits.
bool IngestionRuns::Request::settle() {
  std::lock_guard<std::mutex> g(runs_.mutex_);
  if (entry_.superseded) return false;
  entry_.settled = true;
  return true;
}

void IngestionRuns::Request::end_lead(std::optional<Answer> answer) {
  std::unique_lock<std::mutex> lock(runs_.mutex_);
  if (!leads_) return;
  Doc& doc = runs_.docs_[id_];
  if (answer && !entry_.superseded && entry_.generation >= doc.answer_generation) {
    doc.answer = std::make_shared<const Answer>(std::move(*answer));
    doc.answer_generation = entry_.generation;
  }
  release(lock);
}

std::optional<IngestionRuns::Answer> IngestionRuns::Request::answer() {
  std::unique_lock<std::mutex> lock(runs_.mutex_);
  Doc& doc = runs_.docs_[id_];
  const auto ready = [&] { return doc.answer && doc.answer_generation >= entry_.answer_from; };
  runs_.changed_.wait(lock, [&] { return entry_.cancelled || ready(); });
  // Tested again because a cancel also ends the wait; an answer already there is still handed out.
  if (!ready()) return std::nullopt;
  return *doc.answer;
}

}  // namespace kv
