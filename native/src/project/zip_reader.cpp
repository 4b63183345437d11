/*
 * Reads archive entries through a table of functions obtained from the archive module. Opening
 * hands the descriptor to the module and keeps the archive in an owning pointer that closes it.
 * Whole reads, copies to a descriptor and streams all pass through one chunk loop and differ only
 * in their sink.
 */
#include "project/zip_reader.h"

#include <sys/stat.h>

#include <cerrno>

#include "project/project_paths.h"

namespace kv {

Expected<ZipReader, std::string> ZipReader::open(UniqueFd fd) {
  auto api = archive_module();
  if (!api) return unexpected(api.error());
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return unexpected(os_message(errno));
  // The descriptor is given up here, so the size has to be read from it first.
  auto archive = (*api)->open(fd.release(), static_cast<std::uint64_t>(file.st_size));
  if (!archive) return unexpected(archive.error());
  return ZipReader(*api, *archive);
}

Expected<uint64_t, std::string> ZipReader::locate(const std::string& name) const { return api_->locate(archive_.get(), name); }

DoneResult ZipReader::read_entry(uint64_t index, std::size_t chunk,
                                 const ChunkSink& sink) const {
  auto opened = api_->open_entry(archive_.get(), index);
  if (!opened) return unexpected(opened.error());
  auto close = [api = api_](ZipEntry* e) { api->close_entry(e); };
  // Closes the entry on every way out, including a failed read or a sink that refuses a chunk.
  std::unique_ptr<ZipEntry, decltype(close)> entry(*opened, close);
  std::unique_ptr<char[]> buf(new char[chunk]);
  for (;;) {
    auto n = api_->read(entry.get(), buf.get(), chunk);
    if (!n) return unexpected(n.error());
    // Zero bytes marks the end of the entry, so chunk must not be zero; the callers use 64 KiB and
    // 1 MiB.
    if (*n == 0) return Unit{};
    if (auto taken = sink(buf.get(), *n); !taken) return taken;
  }
}

TextResult ZipReader::read_all(uint64_t index) const {
  std::string out;
  auto done = read_entry(index, 1 << 16, [&out](const char* data, std::size_t size) -> DoneResult {
    out.append(data, size);
    return Unit{};
  });
  if (!done) return unexpected(done.error());
  return out;
}

DoneResult ZipReader::copy_to(uint64_t index, int out) const {
  return stream(index, [out](const char* data, std::size_t size) { return write_all(out, data, size); });
}

DoneResult ZipReader::stream(uint64_t index, const ChunkSink& sink) const { return read_entry(index, 1 << 20, sink); }

std::optional<std::pair<uint64_t, std::string>> ZipReader::locate_pdf(const std::string& document_id) const {
  // The hashed name goes first. For an id that is safe as it stands both stems are equal, and the
  // second lookup merely repeats the first.
  for (const std::string& stem : {pdf_entry_stem(document_id), safe_pdf_file_stem(document_id)}) {
    std::string name = "pdfs/" + stem + ".pdf";
    if (auto index = locate(name)) return std::pair{*index, name};
  }
  return std::nullopt;
}

}  // namespace kv
