// Standard base64 (RFC 4648 alphabet, "=" padding required).
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace kv {

std::string base64_encode(std::string_view bytes);
// Refuses other characters, missing or misplaced padding and non-zero trailing bits.
Expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace kv
