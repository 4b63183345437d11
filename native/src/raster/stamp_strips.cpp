/*
 * Divides a stamp's height into consecutive row ranges, the last possibly shorter.
 */
#include "raster/stamp_strips.h"

#include <algorithm>
#include <thread>

namespace kv {

std::vector<StampStrip> stamp_strips(int height, int per_worker) {
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Rounded up: 1000 rows for 8 strips gives 125 each.
  const int rows = std::max(32, (height + per_worker * workers - 1) / (per_worker * workers));
  std::vector<StampStrip> out;
  for (int y = 0; y < height; y += rows) out.push_back({y, std::min(height, y + rows)});
  return out;
}

}  // namespace kv
