// Chamfer verification: every candidate is re-scored by how well the sample's edges and the
// window's edges lie on each other, both ways, through 3-4 chamfer distance maps.
#pragma once

#include <vector>

#include "autocount/autocount_types.h"

namespace kv {

inline constexpr uint16_t kChamferFar = 30000;

// The 3-4 chamfer distance from each pixel to the nearest pixel whose byte is not 0 (3 per
// straight step, 4 per diagonal), kChamferFar where none is reachable. Throws only std::bad_alloc.
std::vector<uint16_t> build_chamfer_distance_transform(const std::vector<uint8_t>& mask, uint32_t width, uint32_t height);

// The kept candidates, in input order, with their new scores. `edges` is the page's edge mask.
// Logs while verbose. Throws only std::bad_alloc.
std::vector<AutoCountRawCandidate> verify_candidates_by_chamfer(const std::vector<AutoCountRawCandidate>& candidates,
                                                                const BinaryImage& edges, const SampleRect& sample,
                                                                float min_score);

}  // namespace kv
