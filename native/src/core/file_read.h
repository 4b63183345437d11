// Reading a whole file in one go. Each caller words the failure its own way, so the error is the
// errno value. Never throws but bad_alloc.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

// The file's bytes; a folder is refused with EISDIR, a FIFO, device or socket with EINVAL (without
// waiting for a writer).
Expected<std::string, int> read_file_contents(const std::filesystem::path& path);

}  // namespace kv
