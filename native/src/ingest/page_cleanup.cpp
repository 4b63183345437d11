/*
 * Splits the page into right-trimmed lines, then joins them, so lines of blanks alone already
 * count as empty when runs are cut.
 */
#include "ingest/page_cleanup.h"

#include <vector>

namespace kv {

std::string clean_page_text(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n\f", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.push_back(line);
    // Steps over the second half of "\r\n", which would otherwise add an empty line: "a\r\nb" must
    // give "a\nb", not "a\n\nb".
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  std::string out;
  bool pending_empty = false;
  for (auto line : lines) {
    if (line.empty()) {
      pending_empty = !out.empty();
      continue;
    }
    if (!out.empty()) out += pending_empty ? "\n\n" : "\n";
    out += line;
    pending_empty = false;
  }
  return out;
}

}  // namespace kv
