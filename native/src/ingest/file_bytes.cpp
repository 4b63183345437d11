/*
 * Reads files for ingestion whole, as a prefix or as a hash, and turns error numbers into message
 * texts. The prefix and hash readers share one loop, which hands pieces to a callback that says
 * whether to go on, so memory stays bounded by the piece size and the result.
 */
#include "ingest/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/file_read.h"
#include "ingest/content_hash.h"

namespace kv {

namespace fs = std::filesystem;

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

Expected<std::string, std::string> read_ingest_file(const fs::path& file) {
  auto bytes = read_file_contents(file);
  if (!bytes) return unexpected(os_error_text(bytes.error()));
  return std::move(*bytes);
}

namespace {

// Reads the regular file in pieces of at most `chunk` bytes, handing each to `sink` until it
// returns false or the bytes it held when opened are read. Errors as read_ingest_file.
template <class Sink>
Expected<Unit, std::string> read_pieces(const fs::path& file, std::size_t chunk, Sink sink) {
  std::size_t left = 0;
  auto fd = open_regular_file(file, O_RDONLY, 0, &left);
  if (!fd) return unexpected(os_error_text(fd.error()));
  std::unique_ptr<char[]> buf(new char[chunk]);
  while (left > 0) {
    ssize_t n = ::read(fd->get(), buf.get(), std::min(chunk, left));
    if (n < 0) {
      // A signal interrupted the read before it delivered anything, so the same piece is asked for
      // again.
      if (errno == EINTR) continue;
      return unexpected(os_error_text(errno));
    }
    // A read of zero bytes means the file became shorter after it was opened. That ends the loop
    // without an error, and the pieces already handed over stand.
    if (n == 0 || !sink(std::string_view(buf.get(), static_cast<std::size_t>(n)))) break;
    left -= static_cast<std::size_t>(n);
  }
  return Unit{};
}

}  // namespace

Expected<std::string, std::string> read_ingest_head(const fs::path& file, std::size_t count) {
  std::string head;
  auto read = read_pieces(file, count > 0 ? count : 1, [&](std::string_view piece) {
    // A read may deliver less than asked: with a count of 8 and a first piece of 5, the next may
    // hold 8 bytes, of which 3 are kept.
    head.append(piece.substr(0, count - head.size()));
    return head.size() < count;
  });
  if (!read) return unexpected(read.error());
  return head;
}

Expected<std::string, std::string> hash_ingest_file(const fs::path& file) {
  ContentHasher hasher;
  auto read = read_pieces(file, std::size_t{1} << 20, [&](std::string_view piece) {
    hasher.update(piece);
    return true;
  });
  if (!read) return unexpected(read.error());
  return hasher.finish();
}

}  // namespace kv
