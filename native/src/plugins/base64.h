// Standard base64 (RFC 4648, with padding) for binary plug-in payloads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

std::string base64_encode(const uint8_t* data, std::size_t size);
// Nothing for text that is not padded base64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace kv
