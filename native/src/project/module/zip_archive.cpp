// The archive module: reading project archives with libzip, behind the table of
// archive_module_api.h. Entry names are never turned into paths.
#include <unistd.h>
#include <zip.h>

#include <string_view>

#include "project/archive_module_api.h"

struct kv::ZipArchive {
  zip_t* zip;
};

struct kv::ZipEntry {
  zip_file_t* file;
};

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

void close_archive(ZipArchive* archive) {
  zip_discard(archive->zip);
  delete archive;
}

// The directory's checks; `archive` stays open either way.
Expected<Unit, std::string> check_directory(zip_t* archive, std::uint64_t file_size) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  std::uint64_t data_bytes = 0;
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
  if (data_bytes > file_size)
    return unexpected("entries overlap: " + std::to_string(data_bytes) + " bytes of entry data in a file of " +
                      std::to_string(file_size) + " bytes");
  return Unit{};
}

Expected<ZipArchive*, std::string> open_archive(int fd, std::uint64_t file_size) {
  int err = 0;
  zip_t* zip = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!zip) {
    ::close(fd);
    return unexpected(error_text(err));
  }
  if (auto ok = check_directory(zip, file_size); !ok) {
    zip_discard(zip);
    return unexpected(ok.error());
  }
  return new ZipArchive{zip};
}

Expected<std::uint64_t, std::string> locate(ZipArchive* archive, const std::string& name) {
  zip_int64_t index = zip_name_locate(archive->zip, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return unexpected(error_text(ZIP_ER_NOENT));
  return static_cast<std::uint64_t>(index);
}

Expected<ZipEntry*, std::string> open_entry(ZipArchive* archive, std::uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive->zip, index, 0, &st) != 0) return unexpected(std::string(zip_strerror(archive->zip)));
  // Project archives hold stored entries only; compressed ones come from other tools.
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) return unexpected(error_text(ZIP_ER_COMPNOTSUPP));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return unexpected(error_text(ZIP_ER_ENCRNOTSUPP));
  zip_file_t* file = zip_fopen_index(archive->zip, index, 0);
  if (!file) return unexpected(std::string(zip_strerror(archive->zip)));
  return new ZipEntry{file};
}

Expected<std::size_t, std::string> read_entry(ZipEntry* entry, char* buffer, std::size_t size) {
  zip_int64_t n = zip_fread(entry->file, buffer, size);
  if (n < 0) return unexpected(std::string(zip_file_strerror(entry->file)));
  return static_cast<std::size_t>(n);
}

void close_entry(ZipEntry* entry) {
  zip_fclose(entry->file);
  delete entry;
}

const ArchiveModuleApi kApi{kArchiveModuleAbi, open_archive, close_archive, locate, open_entry, read_entry, close_entry};

}  // namespace

}  // namespace kv

extern "C" __attribute__((visibility("default"))) const kv::ArchiveModuleApi* korvanel_archive_module_api() {
  return &kv::kApi;
}
