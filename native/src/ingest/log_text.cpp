/*
 * Renders strings and durations as short log text; durations are cut up in integer arithmetic, so
 * no digit is rounded.
 */
#include "ingest/log_text.h"

#include <cstdint>
#include <cstdio>

namespace kv {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Without the unsigned copy, bytes from 0x80 up could be negative and match the test for
    // control characters below 0x20; this way UTF-8 text passes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string elapsed_text(std::chrono::nanoseconds d) {
  const uint64_t ns = d.count() < 0 ? 0 : static_cast<uint64_t>(d.count());
  struct Unit {
    uint64_t size;
    int digits;
    const char* name;
  };
  const Unit units[] = {{1000000000, 9, "s"}, {1000000, 6, "ms"}, {1000, 3, "µs"}};
  for (const auto& u : units) {
    if (ns < u.size) continue;
    std::string out = std::to_string(ns / u.size);
    std::string frac = std::to_string(ns % u.size);
    // Restores the leading zeros that to_string drops: 12003000 ns leaves 3000 of a millisecond,
    // padded to "003000" and then trimmed to "003", giving "12.003ms".
    frac.insert(0, static_cast<size_t>(u.digits) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += "." + frac;
    return out + u.name;
  }
  return std::to_string(ns) + "ns";
}

}  // namespace kv
