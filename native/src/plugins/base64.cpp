/*
 * Converts bytes to padded base64 text and back. Both directions work on groups of 24 bits, three
 * bytes against four characters, and only the last group may be short. The alphabet table and
 * digit must stay exact inverses of each other.
 */
#include "plugins/base64.h"

namespace kv {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value, or -1 for anything outside the alphabet, "=" included; the decoder
// handles padding before it asks here.
int digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64_encode(const uint8_t* data, std::size_t size) {
  // Written in place, three bytes at a time: a page image goes this way, a megabyte or so.
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, o += 4) {
    const uint32_t n = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
  }
  if (i < size) {
    // One or two bytes are left, and the absent ones count as zero bits: the single byte 0x4D
    // gives 19 and 16, so "TQ==".
    const uint32_t n = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    if (i + 1 < size) o[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int pad = 0;
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      int d = 0;
      // Padding is accepted only in the last two places of the last group. Once seen, only more
      // padding may follow, so "TQ=A" is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
      } else {
        if (pad) return std::nullopt;
        d = digit(c);
        if (d < 0) return std::nullopt;
      }
      n = (n << 6) | uint32_t(d);
    }
    out.push_back(uint8_t(n >> 16));
    if (pad < 2) out.push_back(uint8_t(n >> 8));
    if (pad < 1) out.push_back(uint8_t(n));
  }
  return out;
}

}  // namespace kv
