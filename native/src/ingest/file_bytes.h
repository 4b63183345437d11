// Reading a whole file in one go, with the system's error texts ("No such file or directory
// (os error 2)").
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

std::string os_error_text(int code);

// The file's bytes. Never throws but bad_alloc.
Expected<std::string, std::string> read_ingest_file(const std::filesystem::path& file);

}  // namespace kv
