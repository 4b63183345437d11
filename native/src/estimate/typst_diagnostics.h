// Diagnostics of the Typst CLI, read back from its human-readable report on standard error.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct TypstDiagnostic {
  bool error = true;  // else a warning
  std::string message;
  std::vector<std::string> hints;
};

// Every "error:" and "warning:" entry of the report in order, with its "= hint:" lines. The trace
// entries ("help: error occurred in this call ...") and the source excerpts are skipped.
std::vector<TypstDiagnostic> parse_typst_diagnostics(const std::string& report);

// "error: message", with " (hint: first hint)" when it has hints.
std::string format_typst_diagnostic(const TypstDiagnostic& d);

// The error diagnostics' texts in order, exact repeats left out, joined with " | "; empty when
// there are none.
std::string join_typst_errors(const std::vector<TypstDiagnostic>& diagnostics);

}  // namespace kv
