// Unicode default lower-casing (final sigma included) that remembers where each byte came from,
// for case-insensitive literal search whose matches map back to the original text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct LowerCased {
  std::string text;
  // For every byte of `text` (and one past its end): the byte offset in the source of the start
  // of the character it came from; the last element is the source's length.
  std::vector<std::size_t> source;
};

// The source must be valid UTF-8. Never throws but bad_alloc.
LowerCased lower_case_mapped(std::string_view source);
std::string lower_case(std::string_view source);

// Calls `on_match(begin, end)` with byte positions in `haystack` for each non-overlapping match of
// `needle`, left to right, resuming at each match's end, until it returns false. An empty needle
// matches (empty) at every character position and at the end.
void for_each_match(std::string_view haystack, std::string_view needle,
                    const std::function<bool(std::size_t, std::size_t)>& on_match);

}  // namespace kv
