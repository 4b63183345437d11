/*
 * Stores a document's index as JSON and loads it back. Writing goes through a temporary file in
 * the target's own folder, which replaces the target only once its bytes are flushed. Reading
 * checks the encoding, parses the text and then fills an IngestionResult; the first step that
 * fails supplies the error text.
 */
#include "ingest/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/fd_write.h"
#include "core/temp_names.h"
#include "ingest/file_bytes.h"
#include "ingest/index_json.h"
#include "text/utf8_text.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor and removes the temporary file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    // The 4 is the length of ".tmp". mkstemps puts the chosen letters over the six X inside path_,
    // so path() then names the file that was really created.
    fd_ = mkstemps(path_.data(), 4);  // mode 0600, O_EXCL
    // Kept apart from fd_, because close() resets fd_ while the destructor must still know there
    // is a file to remove.
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    const int r = ::close(fd_);
    // Reset even when closing failed, so the destructor does not close the same number again.
    fd_ = -1;
    return r;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

// The explicit length 3 keeps the NUL in the set; without it the string would end before it.
bool is_safe_index_id(const std::string& id) { return !id.empty() && id.find_first_of(std::string("/\\\0", 3)) == std::string::npos; }

fs::path index_file_path(const fs::path& app_data_dir, const std::string& id) {
  return app_data_dir / "indices" / (id + ".json");
}

Expected<Unit, std::string> write_index_file(const fs::path& file, const std::string& json) {
  std::error_code ec;
  if (!fs::is_directory(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return unexpected(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
  }
  // The temporary takes 11 bytes more than the file's name: for a long document id the name is
  // shortened so that it still fits in the folder.
  const std::string suffix = ".XXXXXX.tmp";
  TempFile tmp((file.parent_path() / (fitted_file_name(file, suffix.size()) + suffix)).string());
  if (tmp.fd() < 0) return unexpected(os_error_text(errno));
  if (const int err = write_fully(tmp.fd(), json)) return unexpected(os_error_text(err));
  // mkstemps gave mode 0600, so it is widened here. The flush must come before the rename, or a
  // crash could leave the final name on incomplete data.
  if (::fchmod(tmp.fd(), 0644) != 0 || ::fsync(tmp.fd()) != 0) return unexpected(os_error_text(errno));
  if (tmp.close() != 0) return unexpected(os_error_text(errno));
  if (::rename(tmp.path().c_str(), file.c_str()) != 0) return unexpected(os_error_text(errno));
  tmp.keep();
  return Unit{};
}

Expected<std::optional<IngestionResult>, std::string> read_index_file(const fs::path& file) {
  std::error_code ec;
  const auto st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return std::optional<IngestionResult>();
  auto text = read_ingest_file(file);
  if (!text) return unexpected(text.error());
  // Checked here because the parser copies bytes from 0x80 up into strings without looking at
  // them.
  if (!is_valid_utf8(*text)) return unexpected(std::string("stream did not contain valid UTF-8"));
  auto parsed = parse_index_json(*text);
  if (!parsed) return unexpected(parsed.error());
  IngestionResult out;
  if (auto e = read_ingestion_result(*parsed, out)) return unexpected(*e);
  return std::optional<IngestionResult>(std::move(out));
}

}  // namespace kv
