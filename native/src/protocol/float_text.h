// Number texts of the page-image protocol.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Parses a 32-bit float the way the query reader accepts it: optional sign ("+" too), decimal or
// exponent forms, "inf"/"infinity" and "NaN" in any letter case. Overflow gives infinity.
// The whole text must be used.
std::optional<float> parse_query_float(std::string_view text);

// Fixed notation with `decimals` digits after the point, like printf("%.*f").
std::string fixed_text(float value, int decimals);

// The value cut toward zero to a whole number ("12" for 12.9, "-3" for -3.5, "0" for -0.5), written
// in full however large; no integer conversion, so NaN and infinities give "nan", "inf", "-inf".
std::string truncated_text(float value);

// Shortest text that reads back as the same float ("3", "0.1", "inf", "NaN").
std::string shortest_text(float value);
// The same for a 64-bit float ("1", "83.33333333333333").
std::string shortest_double_text(double value);

}  // namespace kv
