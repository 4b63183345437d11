/*
 * Fills sixteen random bytes, stamps the version and variant bits over them, then writes 36
 * characters.
 */
#include "settings/random_uuid.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <random>

namespace kv {

std::string random_uuid_v4() {
  std::array<uint8_t, 16> b{};
  std::size_t got = 0;
  while (got < b.size()) {
    ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < b.size()) {  // no kernel source (very old kernels): fall back to the library's
    std::random_device rd;
    for (auto& x : b) x = static_cast<uint8_t>(rd());
  }
  // The high digit becomes 4 and the low one stays: 0xab turns into 0x4b.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  // The top two bits become 10: 0xff turns into 0xbf.
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens before these bytes group the digits 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

}  // namespace kv
