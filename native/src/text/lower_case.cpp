#include "text/lower_case.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>

#include "text/utf8_text.h"

namespace kv {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// One segment holding non-ASCII characters, through ICU; `base` is its offset in the whole source.
void lower_segment_icu(std::string_view segment, std::size_t base, LowerCased& out) {
  icu::Edits edits;
  UErrorCode status = U_ZERO_ERROR;
  std::string lowered;
  icu::StringByteSink<std::string> sink(&lowered, static_cast<int32_t>(segment.size()));
  // "" is the root locale: the default mapping whatever the process's locale.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(segment.data(), static_cast<int32_t>(segment.size())), sink,
                            &edits, status);
  if (U_FAILURE(status)) {
    out.text.append(segment);
    for (std::size_t k = 0; k < segment.size(); ++k) out.source.push_back(base + floor_char_boundary(segment, k));
    return;
  }
  const std::size_t first = out.source.size();
  auto it = edits.getFineIterator();
  while (it.next(status)) {
    const auto src = static_cast<std::size_t>(it.sourceIndex());
    const auto new_len = static_cast<std::size_t>(it.newLength());
    for (std::size_t k = 0; k < new_len; ++k)
      out.source.push_back(base + (it.hasChange() ? src : floor_char_boundary(segment, src + k)));
  }
  out.source.resize(first + lowered.size(), base + segment.size());
  out.text += lowered;
}

}  // namespace

// White space is neither cased nor case-ignorable, so no context rule (final sigma) looks across
// it: segments between white space are lowered on their own, pure-ASCII ones without ICU.
LowerCased lower_case_mapped(std::string_view source) {
  LowerCased out;
  out.text.reserve(source.size());
  out.source.reserve(source.size() + 1);
  std::size_t i = 0;
  while (i < source.size()) {
    std::size_t j = i;
    bool ascii = true;
    while (j < source.size() && !is_ascii_space(source[j])) {
      ascii = ascii && !(static_cast<unsigned char>(source[j]) & 0x80);
      ++j;
    }
    if (ascii) {
      for (std::size_t k = i; k < j; ++k) {
        const char c = source[k];
        out.text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        out.source.push_back(k);
      }
    } else {
      lower_segment_icu(source.substr(i, j - i), i, out);
    }
    for (; j < source.size() && is_ascii_space(source[j]); ++j) {
      out.text += source[j];
      out.source.push_back(j);
    }
    i = j;
  }
  out.source.push_back(source.size());
  return out;
}

std::string lower_case(std::string_view source) { return lower_case_mapped(source).text; }

void for_each_match(std::string_view haystack, std::string_view needle,
                    const std::function<bool(std::size_t, std::size_t)>& on_match) {
  if (needle.empty()) {
    for (std::size_t pos = 0;; pos += char_length_at(haystack, pos)) {
      if (!on_match(pos, pos) || pos >= haystack.size()) return;
    }
  }
  for (std::size_t pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + needle.size())) {
    if (!on_match(pos, pos + needle.size())) return;
  }
}

}  // namespace kv
