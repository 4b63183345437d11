// The window scan: rotated and scaled copies of the sample's piece of one page mask slide over the
// mask on a coarse grid (window counts from an integral image), the windows whose count is close
// to the template's are thinned out and refined by pixel agreement.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "autocount/autocount_types.h"

namespace kv {

// One page mask and how to scan it.
struct AutoCountMask {
  std::string label;  // "threshold:128", "adaptive:r10", "edge:sobel"
  BinaryImage mask;
  float weight = 1.0f;
  std::vector<int> rotations;
  std::vector<float> scales;
};

struct MaskScanResult {
  uint32_t max_on_total = 0;  // largest symbol-pixel count of a kept variant, 0 when none was kept
  std::vector<AutoCountRawCandidate> candidates;
};

// Scans one mask for windows resembling the sample rectangle's piece of it. Every score must reach
// `generation_floor`. Logs while verbose. Throws only std::bad_alloc.
MaskScanResult scan_mask_candidates(const AutoCountMask& mask, const SampleRect& sample, float generation_floor);

// The scan's small rules, one function each.
// Grid step for a tw x th template (a variant's scaled but unturned size): a third of its smaller
// side, within [4, 12].
uint32_t grid_step(uint32_t tw, uint32_t th);
// The horizontal and vertical shifts a kept window is refined by.
std::array<int, 5> refinement_offsets(uint32_t step);
// The window counts that may hold a variant of `on_total` symbol pixels.
struct CountBounds {
  uint32_t low, high;
};
CountBounds count_bounds(uint32_t on_total);
// 1 - |k - S| / max(k, S).
float coarse_score(uint32_t k, uint32_t on_total);

class MaskIntegral;
// The 1 pixels of a w x h window at (x, y) in each quarter of it, row by row.
using CellCounts = std::array<uint32_t, 4>;
CellCounts cell_counts(const MaskIntegral& integral, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
// How alike two windows' spread of pixels over their cells is: 1 - sum |a - b| / sum max(a, b),
// 1 for two empty windows.
float layout_similarity(const CellCounts& a, const CellCounts& b);

// Counts of 1 pixels of any rectangle of a binary image in four lookups.
class MaskIntegral {
 public:
  explicit MaskIntegral(const BinaryImage& image);
  uint32_t count(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
    const std::size_t stride = width_ + 1;
    const std::size_t top = static_cast<std::size_t>(y) * stride, bottom = static_cast<std::size_t>(y + h) * stride;
    return sums_[bottom + x + w] - sums_[bottom + x] - sums_[top + x + w] + sums_[top + x];
  }
  // The 1 pixels above and left of (x, y): rows 0 to y - 1, columns 0 to x - 1.
  uint32_t before(uint32_t x, uint32_t y) const { return sums_[static_cast<std::size_t>(y) * (width_ + 1) + x]; }

 private:
  std::vector<uint32_t> sums_;
  uint32_t width_;
};

}  // namespace kv
