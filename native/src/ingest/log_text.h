// How ingestion writes paths and durations in its log lines.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kv {

// Between double quotes, with backslash escapes for quotes, backslashes and control characters
// ("\n", "\t", "\r", "\0", others as "\u{1b}").
std::string debug_quoted(std::string_view text);

// The largest of s, ms, µs, ns that keeps the number at least 1, without trailing zeros:
// "1.5s", "12.003ms", "850µs", "0ns".
std::string elapsed_text(std::chrono::nanoseconds d);

}  // namespace kv
