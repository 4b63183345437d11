// UTF-8 helpers for texts that come from files and from MuPDF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD. Never throws but bad_alloc.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The text without leading and trailing Unicode white space.
std::string trim_unicode_whitespace(std::string_view text);

// The nearest character boundary at or before `pos` (at or after for the ceil form), for a valid
// UTF-8 text; positions past the end give the end.
std::size_t floor_char_boundary(std::string_view text, std::size_t pos);
std::size_t ceil_char_boundary(std::string_view text, std::size_t pos);

// Byte length of the character starting at `pos` (1 for a stray byte or at the end).
std::size_t char_length_at(std::string_view text, std::size_t pos);

}  // namespace kv
