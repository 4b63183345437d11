#include "ingest/extraction_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "core/fd_write.h"
#include "core/file_read.h"
#include "core/temp_names.h"
#include "json/json.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalSuffix = ".pages";

struct JournalPages {
  std::map<int32_t, std::string> pages;
  std::map<int32_t, int> begun_unread;  // pages begun and never read, with how often
};

// A page index of a journal line's member, or nothing when it is missing or out of range.
std::optional<int32_t> page_member(const Json& line, const char* name) {
  auto it = line.find(name);
  if (it == line.end() || !it->is_number_integer()) return std::nullopt;
  const int64_t index = it->get<int64_t>();
  if (index < 0 || index > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(index);
}

// The pages of a journal whose first line names `key`; nothing when it names another or none.
std::optional<JournalPages> read_journal(const fs::path& file, const std::string& key) {
  auto bytes = read_file_contents(file);
  if (!bytes) return std::nullopt;
  JournalPages out;
  bool keyed = false;
  std::size_t at = 0;
  while (at < bytes->size()) {
    const std::size_t end = bytes->find('\n', at);
    if (end == std::string::npos) break;  // torn: the writer died inside this line
    auto line = parse_json(bytes->substr(at, end - at));
    at = end + 1;
    if (!line || !line->is_object()) break;
    if (!keyed) {
      auto k = line->find("key");
      if (k == line->end() || !k->is_string() || k->get<std::string>() != key) return std::nullopt;
      keyed = true;
      continue;
    }
    if (auto begun = page_member(*line, "reading")) {
      ++out.begun_unread[*begun];
      continue;
    }
    auto page = page_member(*line, "page");
    auto text = line->find("text");
    if (!page || text == line->end() || !text->is_string()) continue;
    out.pages.emplace(*page, text->get<std::string>());
    out.begun_unread.erase(*page);
  }
  if (!keyed) return std::nullopt;
  return out;
}

}  // namespace

ExtractionJournal::ExtractionJournal(fs::path file, std::string key) : file_(std::move(file)), key_(std::move(key)) {
  if (auto loaded = read_journal(file_, key_)) {
    pages_ = std::move(loaded->pages);
    begun_unread_ = std::move(loaded->begun_unread);
    resumed_ = true;
  }
}

// Opened on the first record, so that an extraction that fails at once leaves no file.
void ExtractionJournal::open_for_records() {
  opened_ = true;
  if (resumed_) {
    auto fd = open_regular_file(file_, O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (!fd) return;
    // A torn last line is cut off, so that the next record starts a line of its own.
    auto bytes = read_file_contents(file_);
    if (!bytes) return;
    const std::size_t end = bytes->rfind('\n') + 1;  // 0 when there is no line end at all
    if (end < bytes->size() && ::ftruncate(fd->get(), static_cast<off_t>(end)) != 0) return;
    out_ = std::move(*fd);
    return;
  }
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  auto fd = open_regular_file(file_, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (!fd) return;
  if (write_fully(fd->get(), dump_json(Json{{"key", key_}}) + "\n") == 0) out_ = std::move(*fd);
}

std::optional<std::string> ExtractionJournal::done(int32_t page) const {
  auto it = pages_.find(page);
  if (it == pages_.end()) return std::nullopt;
  return it->second;
}

bool ExtractionJournal::given_up(int32_t page) const {
  auto it = begun_unread_.find(page);
  return it != begun_unread_.end() && it->second >= 2;
}

void ExtractionJournal::reading(int32_t page) { append(dump_json(Json{{"reading", page}}) + "\n"); }

void ExtractionJournal::record(int32_t page, const std::string& text) {
  append(dump_json(Json{{"page", page}, {"text", text}}) + "\n");
}

void ExtractionJournal::append(const std::string& line) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!opened_) open_for_records();
  // A failed write stops the journal: a line cut short in the middle would hide the ones after it.
  if (out_ && write_fully(out_.get(), line) != 0) out_.reset();
}

fs::path extraction_journal_path(const fs::path& index_file) {
  const std::string suffix = kJournalSuffix;
  return index_file.parent_path() / (fitted_file_name(index_file, suffix.size()) + suffix);
}

void remove_extraction_journal(const fs::path& index_file) {
  std::error_code ec;
  fs::remove(extraction_journal_path(index_file), ec);
}

}  // namespace kv
