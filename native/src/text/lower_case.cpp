#include "text/lower_case.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>

#include "text/utf8_text.h"

namespace kv {

LowerCased lower_case_mapped(std::string_view source) {
  LowerCased out;
  icu::Edits edits;
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&out.text, static_cast<int32_t>(source.size()));
  // "" is the root locale: the default mapping whatever the process's locale.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(source.data(), static_cast<int32_t>(source.size())), sink,
                            &edits, status);
  if (U_FAILURE(status)) {
    out.text.assign(source);
    out.source.resize(source.size() + 1);
    for (std::size_t i = 0; i <= source.size(); ++i) out.source[i] = floor_char_boundary(source, i);
    return out;
  }
  out.source.reserve(out.text.size() + 1);
  auto it = edits.getFineIterator();
  while (it.next(status)) {
    const auto src = static_cast<std::size_t>(it.sourceIndex());
    const auto old_len = static_cast<std::size_t>(it.oldLength());
    const auto new_len = static_cast<std::size_t>(it.newLength());
    if (!it.hasChange()) {
      for (std::size_t k = 0; k < new_len; ++k) out.source.push_back(floor_char_boundary(source, src + k));
    } else {
      for (std::size_t k = 0; k < new_len; ++k) out.source.push_back(src);
    }
    (void)old_len;
  }
  out.source.resize(out.text.size(), source.size());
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
