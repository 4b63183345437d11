/*
 * Tells whether a comma-separated Accept header names a given media type, ignoring ASCII case and
 * surrounding blanks.
 */
#include "protocol/accept_header.h"

namespace kv {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool accepts_type(std::string_view accept, std::string_view type) {
  while (!accept.empty()) {
    auto comma = accept.find(',');
    std::string_view range = accept.substr(0, comma);
    // Without a comma this was the last range, and emptying the rest ends the loop.
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    // Parameters are cut off first, so "Text/HTML;q=0.9" matches "text/html". Wildcards are
    // compared as plain text.
    if (same_ignoring_case(trimmed(range.substr(0, range.find(';'))), type)) return true;
  }
  return false;
}

}  // namespace kv
