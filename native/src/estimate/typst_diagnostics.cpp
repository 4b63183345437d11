/*
 * Turns the Typst CLI's text report into records, and those into one line for an error message.
 * Parsing goes line by line, with one flag telling whether a hint may still attach to the latest
 * record.
 */
#include "estimate/typst_diagnostics.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace kv {

namespace {

std::optional<std::string> after_prefix(const std::string& line, const std::string& prefix) {
  // Searching backwards from position 0 can match at the start only, so this is a starts-with
  // test.
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  return line.substr(prefix.size());
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::vector<TypstDiagnostic> parse_typst_diagnostics(const std::string& report) {
  std::vector<TypstDiagnostic> out;
  bool in_diagnostic = false;  // hints belong to the entry above them, not to a trace entry
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    line = trim_right(line);
    if (auto m = after_prefix(line, "error: ")) {
      out.push_back({true, *m, {}});
      in_diagnostic = true;
    } else if (auto w = after_prefix(line, "warning: ")) {
      out.push_back({false, *w, {}});
      in_diagnostic = true;
    } else if (after_prefix(line, "help: ")) {
      in_diagnostic = false;
    } else if (in_diagnostic) {
      auto first = line.find_first_not_of(' ');
      // A blank line has no first character, and substr would throw on npos. out.back() exists
      // here because the flag is set only after a push.
      if (first != std::string::npos)
        if (auto h = after_prefix(line.substr(first), "= hint: ")) out.back().hints.push_back(*h);
    }
  }
  return out;
}

std::string format_typst_diagnostic(const TypstDiagnostic& d) {
  std::string out = std::string(d.error ? "error" : "warning") + ": " + d.message;
  if (!d.hints.empty()) out += " (hint: " + d.hints.front() + ")";
  return out;
}

std::string join_typst_errors(const std::vector<TypstDiagnostic>& diagnostics) {
  std::vector<std::string> texts;
  for (const auto& d : diagnostics) {
    if (!d.error) continue;
    auto text = format_typst_diagnostic(d);
    // The formatted text is compared, so equal messages with different first hints both stay,
    // while a difference in later hints alone counts as a repeat.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  std::string out;
  // The separator goes before each text but the first: "error: a | error: b".
  for (const auto& t : texts) out += (out.empty() ? "" : " | ") + t;
  return out;
}

}  // namespace kv
