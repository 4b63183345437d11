// Otsu's method over a grey histogram: the level that best splits it in two (the largest
// between-class variance), levels up to and including it being the dark class. Header-only, so
// that the separately loaded OCR module shares it without linking the core.
#pragma once

#include <cstdint>
#include <optional>

namespace kv {

// Nothing when the histogram holds fewer than two distinct levels.
template <typename Count>
std::optional<int> otsu_split(const Count (&histogram)[256]) {
  double total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) {
    total += static_cast<double>(histogram[i]);
    sum += static_cast<double>(i) * static_cast<double>(histogram[i]);
  }
  double below = 0, below_sum = 0, best = -1;
  std::optional<int> split;
  for (int t = 0; t < 255; ++t) {
    below += static_cast<double>(histogram[t]);
    below_sum += static_cast<double>(t) * static_cast<double>(histogram[t]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double mean_below = below_sum / below, mean_above = (sum - below_sum) / above;
    const double between = below * above * (mean_below - mean_above) * (mean_below - mean_above);
    if (between > best) {
      best = between;
      split = t;
    }
  }
  return split;
}

}  // namespace kv
