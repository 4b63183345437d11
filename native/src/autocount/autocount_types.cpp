/*
 * Formats a template variant's rotation and scale as a label, and measures elapsed time on a clock
 * that never steps back.
 */
#include "autocount/autocount_types.h"

#include <cstdio>

namespace kv {

std::string variant_label(int angle, float scale) {
  char text[64];
  std::snprintf(text, sizeof text, "rot%d:scale%.2f", angle, static_cast<double>(scale));
  return text;
}

long long elapsed_ms(AutoCountClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(AutoCountClock::now() - start).count();
}

}  // namespace kv
