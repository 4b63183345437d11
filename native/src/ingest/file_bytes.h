// Reading the files that are ingested, with the system's error texts ("No such file or directory
// (os error 2)").
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

std::string os_error_text(int code);

// The file's bytes. Never throws but bad_alloc.
Expected<std::string, std::string> read_ingest_file(const std::filesystem::path& file);

// The file's first `count` bytes (all of them when it is shorter). Never throws but bad_alloc.
Expected<std::string, std::string> read_ingest_head(const std::filesystem::path& file, std::size_t count);

// The content hash of the file's bytes, read in bounded pieces: memory does not grow with the
// file. Never throws but bad_alloc.
Expected<std::string, std::string> hash_ingest_file(const std::filesystem::path& file);

}  // namespace kv
