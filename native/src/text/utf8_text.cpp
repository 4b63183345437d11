/*
 * Decodes and scans UTF-8 held as plain bytes. The first three functions walk whole characters
 * with ICU's macros, which report an ill-formed sequence as a negative code point. The boundary
 * helpers look only at continuation bits, so they do not validate.
 */
#include "text/utf8_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kv {

namespace {

// Continuation bytes start with the bits 10: in "é" (C3 A9) the mask gives C0 for the first byte
// and 80 for the second.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t n = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i forward even over an ill-formed sequence, so the loop ends and the bytes
    // from start to i are one unit to copy or replace.
    U8_NEXT(s, i, n, c);
    if (c < 0) out += "\xEF\xBF\xBD";
    else out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t n = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string trim_unicode_whitespace(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < n) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = n;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    // With begin as the lower limit, the backward scan cannot enter what the forward scan removed.
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::size_t floor_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  while (pos > 0 && is_continuation(text[pos])) --pos;
  return pos;
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_continuation(text[pos])) ++pos;
  return pos < text.size() ? pos : text.size();
}

std::size_t char_length_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 1;
  std::size_t end = pos + 1;
  while (end < text.size() && is_continuation(text[end])) ++end;
  return end - pos;
}

}  // namespace kv
