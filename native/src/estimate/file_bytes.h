// Whole-file reads and writes with the system's reason on failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace kv {

// Creates `path` (it must not exist yet; mode 0600) holding `bytes`. Returns the reason on failure.
// Never throws.
std::optional<std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of `path`, or the reason it could not be read. Never throws.
Expected<std::vector<uint8_t>, std::string> read_whole_file(const std::filesystem::path& path);

// Replaces `path` (created when missing, no folder is made) by `bytes` through a fresh temporary
// sibling and a rename, so a failure never leaves a partial file there. The result has mode 0644.
// Returns the reason on failure; the sibling is removed then. Never throws.
std::optional<std::string> replace_file(const std::string& path, std::string_view bytes);

}  // namespace kv
