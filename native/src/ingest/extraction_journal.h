// The pages an extraction has read so far, kept in a file beside the document's index: an
// extraction cut short (the application quit or crashed) goes on from where it stopped, and the
// next ingestion of the same file reads only the pages not done yet.
//
// The file is JSON lines: first {"key": ...} naming the file's content and the settings, then
// {"reading": <0-based index>} as a page is begun and {"page": <index>, "text": ...} once it is
// read. A torn last line (the process died while writing it) is ignored; a journal of another key
// (the file has changed since) is started afresh. A page begun twice and never read is where the
// process died both times: it is given up, so that a page that crashes the reader cannot stop
// every later opening of the project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/unique_fd.h"

namespace kv {

class ExtractionJournal {
 public:
  // Loads the pages recorded for `key`; the file is written from the first record on. A journal
  // that cannot be read or written only loses the resume (the extraction itself goes on). Never
  // throws but bad_alloc.
  ExtractionJournal(std::filesystem::path file, std::string key);
  ExtractionJournal(const ExtractionJournal&) = delete;
  ExtractionJournal& operator=(const ExtractionJournal&) = delete;

  // The text recorded for the page, or nothing.
  std::optional<std::string> done(int32_t page) const;
  std::size_t done_count() const { return pages_.size(); }
  // Whether earlier extractions began the page twice without reading it.
  bool given_up(int32_t page) const;

  // Notes that the page is begun. Thread-safe.
  void reading(int32_t page);

  // Appends the page's text. Thread-safe.
  void record(int32_t page, const std::string& text);

 private:
  void open_for_records();
  void append(const std::string& line);

  std::filesystem::path file_;
  std::string key_;
  // Both read before any record and not changed afterwards.
  std::map<int32_t, std::string> pages_;
  std::map<int32_t, int> begun_unread_;
  bool resumed_ = false;
  std::mutex mutex_;
  bool opened_ = false;
  UniqueFd out_;
};

// "<index file name>.pages" beside the index file (the name shortened to fit its folder).
std::filesystem::path extraction_journal_path(const std::filesystem::path& index_file);

// Removes the journal once the index holds every page. Never throws.
void remove_extraction_journal(const std::filesystem::path& index_file);

}  // namespace kv
