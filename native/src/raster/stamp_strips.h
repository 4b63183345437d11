// Horizontal strips of a stamp, drawn on parallel workers.
#pragma once

#include <vector>

namespace kv {

struct StampStrip {
  int y0, y1;  // rows [y0, y1)
};

// Strips covering rows 0..height in order: about `per_worker` per processor, at least 32 rows
// each. Drawing repeats every path's set-up per strip, so it takes one per processor.
std::vector<StampStrip> stamp_strips(int height, int per_worker);

}  // namespace kv
