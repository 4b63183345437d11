/*
 * Reads the floats of a page-image query and writes floats back as text for cache keys, routes and
 * logs. Parsing takes off the sign, matches the special words, then leaves the digits to
 * from_chars. Writing has two kinds: a fixed number of decimals, where close values may share a
 * text, and the shortest text that still tells two values apart.
 */
#include "protocol/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kv {

namespace {

// Folds `a` alone, so `b` must be given in lower case.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<float> parse_query_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (iequals(text, "inf") || iequals(text, "infinity")) {
    float inf = std::numeric_limits<float>::infinity();
    return negative ? -inf : inf;
  }
  if (iequals(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
  // from_chars would also take "inf"/"nan" spellings we handled above, and a second sign.
  if (text[0] == '+' || text[0] == '-') return std::nullopt;
  float value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end is checked before the error: "3x" stops at the x, and text with no number stops at its
  // start, so both give nothing.
  if (res.ptr != text.data() + text.size()) return std::nullopt;
  // from_chars leaves `value` untouched here, so it has to be set by hand.
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the float range: the double reading rounds to infinity or zero as a float does.
    double d = 0;
    auto wide = std::from_chars(text.data(), text.data() + text.size(), d);
    if (wide.ec == std::errc()) {
      value = static_cast<float>(d);
    } else {
      // Out of range for a double too: the exponent's sign decides, so "1e-400" gives 0 and
      // "1e400" infinity.
      auto e = text.find_first_of("eE");
      bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
      value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
  } else if (res.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::string fixed_text(float value, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
  return buf;
}

// Adding 0.0f turns the -0 that trunc makes of -0.5 into 0, which prints without a sign.
std::string truncated_text(float value) { return fixed_text(std::trunc(value) + 0.0f, 0); }

namespace {

template <class F>
std::string shortest_of(F value) {
  // to_chars would write "nan".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string shortest_text(float value) { return shortest_of(value); }
std::string shortest_double_text(double value) { return shortest_of(value); }

}  // namespace kv
