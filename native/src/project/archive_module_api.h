// What the archive module (libkorvanel_archive.so: libzip) gives the core, which loads it when a
// project archive is first read: libzip and the crypto library under it would otherwise cost
// every process their loading time at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/expected.h"

namespace kv {

inline constexpr const char* kArchiveModuleFile = "libkorvanel_archive.so";
inline constexpr const char* kArchiveModuleEntry = "korvanel_archive_module_api";
inline constexpr int kArchiveModuleAbi = 1;

struct ZipArchive;  // an archive open for reading, inside the module
struct ZipEntry;    // one of its entries open for reading

// Errors are libzip's message texts. Calls on different archives may run on different threads at
// once; nothing throws but bad_alloc.
struct ArchiveModuleApi {
  int abi;
  // The directory of the archive on `fd`, which is taken over (closed on failure or by `close`),
  // `file_size` bytes long. Refuses an entry name that is absolute or has a ".." component, and
  // entries whose data overlap; libzip refuses a name given twice.
  Expected<ZipArchive*, std::string> (*open)(int fd, std::uint64_t file_size);
  void (*close)(ZipArchive* archive);
  // The index of the entry of exactly this name.
  Expected<std::uint64_t, std::string> (*locate)(ZipArchive* archive, const std::string& name);
  // The entry opened for reading; only stored, unencrypted entries are.
  Expected<ZipEntry*, std::string> (*open_entry)(ZipArchive* archive, std::uint64_t index);
  // Up to `size` bytes of the entry into `buffer`; 0 at its end.
  Expected<std::size_t, std::string> (*read)(ZipEntry* entry, char* buffer, std::size_t size);
  void (*close_entry)(ZipEntry* entry);
};

// The process's archive module beside the core library, opened at the first call (thread-safe;
// one attempt per process), or "Archive reader could not start: <reason>".
Expected<const ArchiveModuleApi*, std::string> archive_module();

}  // namespace kv
