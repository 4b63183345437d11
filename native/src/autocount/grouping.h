// The last stage of the detector: repeated finds of one symbol merge into groups, groups are
// scored, thresholded and suppressed, and the best (at most 180) come back in the front end's
// coordinates.
#pragma once

#include <vector>

#include "autocount/autocount_types.h"

namespace kv {

inline constexpr std::size_t kMaxAutoCountResults = 180;

// Best first. Throws only std::bad_alloc.
std::vector<AutoCountCandidateResult> group_candidates(std::vector<AutoCountRawCandidate> candidates, float min_score,
                                                       float input_zoom, float scan_zoom);

// True when the centres of the two boxes are closer than 0.55 of the larger size on both axes
// (never less than 4 pixels).
bool boxes_near(const AutoCountRawCandidate& a, const AutoCountRawCandidate& b);

}  // namespace kv
