/*
 * Writes a zip file front to back through one descriptor, going back only to patch each local
 * header. The calls must run begin_entry, any number of writes, finish_entry, and after the last
 * entry finish. A running offset gives each header's position, and the entry list keeps the CRCs
 * and sizes that the central directory repeats at the end. Sizes and offsets have 32-bit fields,
 * so the limits are checked before values are narrowed.
 */
#include "project/stored_zip_writer.h"

#include <zlib.h>

#include <cerrno>

namespace kv {

namespace {

constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
constexpr uint16_t kVersionNeeded = 10;            // 1.0: stored entries
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, 2.0: external attributes carry the mode
// The date packs years since 1980, month and day as 7, 4 and 5 bits: 0x0021 is year 0, month 1,
// day 1.
constexpr uint16_t kDosTime = 0x0000, kDosDate = 0x0021;  // 1980-01-01 00:00:00
constexpr uint32_t kExternalAttrs = 0100644u << 16;       // regular file, rw-r--r--
constexpr uint64_t kMax32 = 0xffffffffu;

// Zip fields are little-endian; shifting the bytes out gives that order on any host, so 0x04034b50
// starts with "PK".
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}

}  // namespace

StoredZipWriter::StoredZipWriter(UniqueFd fd) : fd_(std::move(fd)) {}

DoneResult StoredZipWriter::append(const std::string& bytes) {
  if (auto w = write_all(fd_.get(), bytes.data(), bytes.size()); !w) return w;
  // Advanced only after the whole write succeeded, since later header offsets are taken from it.
  offset_ += bytes.size();
  return Unit{};
}

DoneResult StoredZipWriter::begin_entry(const std::string& name) {
  if (open_entry_) return unexpected(std::string("the previous entry is not finished"));
  if (entries_.size() >= 0xffff) return unexpected(std::string("too many entries for an archive without ZIP64"));
  if (name.size() > 0xffff) return unexpected(std::string("entry name too long"));
  // This offset goes into a 32-bit field of the central directory.
  if (offset_ > kMax32) return unexpected(std::string("archive larger than 4 GiB needs ZIP64"));
  entries_.push_back(Entry{name, offset_, 0, 0});
  std::string h;
  put32(h, kLocalSig);
  put16(h, kVersionNeeded);
  put16(h, 0);  // flags
  put16(h, 0);  // stored
  put16(h, kDosTime);
  put16(h, kDosDate);
  put32(h, 0);  // CRC and sizes, patched by finish_entry
  put32(h, 0);
  put32(h, 0);
  put16(h, static_cast<uint32_t>(name.size()));
  put16(h, 0);  // no extra field
  h += name;
  // Set before the header is written, so after a failed write finish refuses to complete the
  // archive.
  open_entry_ = true;
  return append(h);
}

DoneResult StoredZipWriter::write(const void* data, std::size_t size) {
  // Needs an earlier begin_entry: back() on an empty list is undefined.
  Entry& e = entries_.back();
  if (e.size + size > kMax32) return unexpected(std::string("entry larger than 4 GiB needs ZIP64"));
  if (auto w = write_all(fd_.get(), data, size); !w) return w;
  // zlib's crc32 takes a 32-bit length; feed it in pieces.
  auto p = static_cast<const Bytef*>(data);
  for (std::size_t left = size; left > 0;) {
    // Each piece is at most 1 GiB, so 2.5 GiB takes three rounds, each continuing from the CRC so
    // far.
    auto n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    e.crc = static_cast<uint32_t>(crc32(e.crc, p, n));
    p += n;
    left -= n;
  }
  e.size += size;
  offset_ += size;
  return Unit{};
}

DoneResult StoredZipWriter::write_from(int in) {
  return read_chunks(in, [this](const char* data, std::size_t size) { return write(data, size); });
}

DoneResult StoredZipWriter::finish_entry() {
  const Entry& e = entries_.back();
  std::string patch;
  put32(patch, e.crc);
  // The compressed and uncompressed sizes are equal because entries are stored.
  put32(patch, static_cast<uint32_t>(e.size));
  put32(patch, static_cast<uint32_t>(e.size));
  const char* p = patch.data();
  std::size_t left = patch.size();
  // The CRC follows 14 bytes of header: the signature (4), then version, flags, method, time and
  // date (2 each).
  auto at = static_cast<off_t>(e.header_offset + 14);
  while (left > 0) {
    // pwrite leaves the file position at the end, so the next entry is still appended there. A
    // short write continues with the remaining bytes.
    ssize_t n = ::pwrite(fd_.get(), p, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(os_message(errno));
    }
    p += n, left -= static_cast<std::size_t>(n), at += n;
  }
  open_entry_ = false;
  return Unit{};
}

DoneResult StoredZipWriter::finish() {
  if (open_entry_) return unexpected(std::string("the last entry is not finished"));
  if (offset_ > kMax32) return unexpected(std::string("archive larger than 4 GiB needs ZIP64"));
  // Taken before the directory is appended, because append moves the offset.
  uint64_t directory_start = offset_;
  std::string d;
  for (const Entry& e : entries_) {
    put32(d, kCentralSig);
    put16(d, kVersionMadeBy);
    put16(d, kVersionNeeded);
    put16(d, 0);
    put16(d, 0);
    put16(d, kDosTime);
    put16(d, kDosDate);
    put32(d, e.crc);
    put32(d, static_cast<uint32_t>(e.size));
    put32(d, static_cast<uint32_t>(e.size));
    put16(d, static_cast<uint32_t>(e.name.size()));
    put16(d, 0);  // extra
    put16(d, 0);  // comment
    put16(d, 0);  // disk
    put16(d, 0);  // internal attributes
    put32(d, kExternalAttrs);
    put32(d, static_cast<uint32_t>(e.header_offset));
    d += e.name;
  }
  if (directory_start + d.size() > kMax32) return unexpected(std::string("archive larger than 4 GiB needs ZIP64"));
  // Measured before the end record joins the same buffer, as the size must cover the directory
  // alone.
  auto directory_size = static_cast<uint32_t>(d.size());
  put32(d, kEndSig);
  put16(d, 0);  // this disk
  put16(d, 0);  // disk of the directory
  put16(d, static_cast<uint32_t>(entries_.size()));
  put16(d, static_cast<uint32_t>(entries_.size()));
  put32(d, directory_size);
  put32(d, static_cast<uint32_t>(directory_start));
  put16(d, 0);  // comment
  if (auto w = append(d); !w) return w;
  // Closing can report a write error that earlier calls did not, so its result decides whether the
  // archive counts as written.
  if (int err = fd_.close_checked()) return unexpected(os_message(err));
  return Unit{};
}

}  // namespace kv
