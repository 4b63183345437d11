// Reading a whole file in one go. Each caller words the failure its own way, so the error is the
// errno value. Never throws but bad_alloc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/expected.h"
#include "core/unique_fd.h"

namespace kv {

// The file's bytes, as many as it held when opened (a file being written is not followed); a
// folder is refused with EISDIR, a FIFO, device, socket or file the kernel makes up with EINVAL
// (without waiting for a writer); one that held more than `max_bytes` when opened with EFBIG.
Expected<std::string, int> read_file_contents(const std::filesystem::path& path, std::size_t max_bytes = SIZE_MAX);

// Opens a regular file with these open(2) flags and mode, refusing what else is there as above;
// `size`, when given, receives its size at opening;
// opening a FIFO returns at once rather than waiting for its other end.
Expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path, int flags, int mode = 0,
                                          std::size_t* size = nullptr);

}  // namespace kv
