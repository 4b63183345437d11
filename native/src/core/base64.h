// Standard base64 (RFC 4648 alphabet, "=" padding required), the one codec of the native side:
// PDFs embedded in legacy project files, binary plug-in payloads, page images inside JSON answers,
// minisign keys and signatures. Nothing here throws but bad_alloc; results are owned by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace kv {

std::string base64_encode(std::string_view bytes);
inline std::string base64_encode(const uint8_t* data, std::size_t size) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Refuses other characters, missing or misplaced padding and non-zero trailing bits (two texts
// would otherwise decode alike), with the reason: "Invalid input length", "Invalid padding",
// "Invalid byte 32, offset 2.", "Invalid last symbol 82, offset 1.".
Expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace kv
