#include "project/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <string_view>

#include "project/project_paths.h"

namespace kv {

namespace {

std::string error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

bool unsafe_name(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

void ZipReader::Closer::operator()(zip* archive) const { zip_discard(archive); }

Expected<ZipReader, std::string> ZipReader::open(UniqueFd fd) {
  struct stat file {};
  if (::fstat(fd.get(), &file) != 0) return unexpected(os_message(errno));
  int err = 0;
  zip_t* archive = zip_fdopen(fd.get(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!archive) return unexpected(error_text(err));
  (void)fd.release();  // the archive owns the descriptor now
  ZipReader reader(archive);
  zip_int64_t count = zip_get_num_entries(archive, 0);
  uint64_t data_bytes = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) return unexpected(std::string(zip_strerror(archive)));
    if (unsafe_name(name)) return unexpected("unsafe entry name: " + std::string(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) return unexpected(std::string(zip_strerror(archive)));
    if (st.valid & ZIP_STAT_COMP_SIZE) data_bytes += st.comp_size;
  }
  // Entries whose data run through one another (each a valid entry of its own) would let a small
  // file extract to many times its size; the data of distinct entries fit in the file.
  if (data_bytes > static_cast<uint64_t>(file.st_size))
    return unexpected("entries overlap: " + std::to_string(data_bytes) + " bytes of entry data in a file of " +
                      std::to_string(file.st_size) + " bytes");
  return reader;
}

Expected<uint64_t, std::string> ZipReader::locate(const std::string& name) const {
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return unexpected(error_text(ZIP_ER_NOENT));
  return static_cast<uint64_t>(index);
}

DoneResult ZipReader::check_stored(uint64_t index, uint64_t* size) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_.get(), index, 0, &st) != 0) return unexpected(std::string(zip_strerror(archive_.get())));
  // Project archives hold stored entries only; compressed ones come from other tools.
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) return unexpected(error_text(ZIP_ER_COMPNOTSUPP));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return unexpected(error_text(ZIP_ER_ENCRNOTSUPP));
  *size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  return Unit{};
}

TextResult ZipReader::read_all(uint64_t index) const {
  uint64_t size = 0;
  if (auto ok = check_stored(index, &size); !ok) return unexpected(ok.error());
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_.get(), index, 0));
  if (!file) return unexpected(std::string(zip_strerror(archive_.get())));
  std::string out;
  char buf[1 << 16];
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buf, sizeof buf);
    if (n < 0) return unexpected(std::string(zip_file_strerror(file.get())));
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

DoneResult ZipReader::copy_to(uint64_t index, int out) const {
  return stream(index, [out](const char* data, std::size_t size) { return write_all(out, data, size); });
}

std::optional<std::pair<uint64_t, std::string>> ZipReader::locate_pdf(const std::string& document_id) const {
  for (const std::string& stem : {pdf_entry_stem(document_id), safe_pdf_file_stem(document_id)}) {
    std::string name = "pdfs/" + stem + ".pdf";
    if (auto index = locate(name)) return std::pair{*index, name};
  }
  return std::nullopt;
}

DoneResult ZipReader::stream(uint64_t index, const ChunkSink& sink) const {
  uint64_t size = 0;
  if (auto ok = check_stored(index, &size); !ok) return ok;
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_.get(), index, 0));
  if (!file) return unexpected(std::string(zip_strerror(archive_.get())));
  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buf.get(), kChunk);
    if (n < 0) return unexpected(std::string(zip_file_strerror(file.get())));
    if (n == 0) return Unit{};
    if (auto w = sink(buf.get(), static_cast<std::size_t>(n)); !w) return w;
  }
}

}  // namespace kv
