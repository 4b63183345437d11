/*
 * Both directions work on groups of three bytes and four characters, packed into the low 24 bits
 * of a uint32_t. The decoder looks characters up in a reverse table built at compile time from the
 * same alphabet string the encoder indexes, so the two cannot drift apart. A decoding failure
 * returns a message and drops the output built so far.
 */
#include "core/base64.h"

#include <array>

namespace kv {

namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> decode_table() {
  std::array<int8_t, 256> t{};
  // -1 marks bytes outside the alphabet, '=' included; 0 would not do, being the value of 'A'.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kTable = decode_table();

std::string invalid_byte(std::size_t offset, unsigned char byte) {
  return "Invalid byte " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string base64_encode(std::string_view in) {
  // Written in place, three bytes at a time: a page image goes this way, a megabyte or so.
  std::string out((in.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(in[i])); };
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3, o += 4) {
    const uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
  }
  // One or two bytes are left. "M" (0x4D) gives n = 0x4D0000, hence "TQ", and the '=' already
  // filled in stay as the last two characters.
  if (i < in.size()) {
    const uint32_t n = byte(i) << 16 | (i + 1 < in.size() ? byte(i + 1) << 8 : 0);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    if (i + 1 < in.size()) o[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

Expected<std::string, std::string> base64_decode(std::string_view in) {
  if (in.size() % 4 != 0) return unexpected(std::string("Invalid input length"));
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (std::size_t q = 0; q < in.size(); q += 4) {
    bool last_quad = q + 4 == in.size();
    int pad = 0;
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      auto c = static_cast<unsigned char>(in[q + k]);
      if (c == '=' && last_quad && k >= 2) {
        ++pad;
        continue;
      }
      // After one '=' only another may follow: in "QQ=A" the 'A' is reported as invalid byte 65,
      // offset 3.
      if (pad || kTable[c] < 0) return unexpected(c == '=' ? std::string("Invalid padding") : invalid_byte(q + k, c));
      v |= static_cast<uint32_t>(kTable[c]) << (18 - 6 * k);
    }
    // The bits below the last whole byte must be zero, or two texts would decode alike.
    if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff))) {
      // The last symbol before the padding. "QR==" gives v = 0x411000, whose low 16 bits are not
      // zero, so 'R' at offset 1 is named.
      std::size_t at = q + 3 - static_cast<std::size_t>(pad);
      return unexpected("Invalid last symbol " + std::to_string(static_cast<unsigned char>(in[at])) + ", offset " +
                        std::to_string(at) + ".");
    }
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return out;
}

}  // namespace kv
