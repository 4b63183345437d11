// Reading a whole file in one go. Each caller words the failure its own way, so the error is the
// errno value. Never throws but bad_alloc.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"
#include "core/unique_fd.h"

namespace kv {

// The file's bytes; a folder is refused with EISDIR, a FIFO, device or socket with EINVAL (without
// waiting for a writer).
Expected<std::string, int> read_file_contents(const std::filesystem::path& path);

// Opens a regular file with these open(2) flags and mode, refusing what else is there as above;
// opening a FIFO returns at once rather than waiting for its other end.
Expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path, int flags, int mode = 0);

}  // namespace kv
