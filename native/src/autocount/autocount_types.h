// Records and small arithmetic shared by the stages of the symbol auto-count detector. Every
// fractional step is 32-bit float arithmetic on purpose: thresholds such as floor(25 * 0.32f)
// differ when taken in double.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kv {

// A candidate window of the page image, top-left corner and size in pixels.
struct AutoCountRawCandidate {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float score = 0;
};

struct AutoCountPoint {
  float x = 0, y = 0;
};
struct AutoCountRect {
  float x = 0, y = 0, width = 0, height = 0;
};
// One found symbol in the front end's coordinates.
struct AutoCountCandidateResult {
  AutoCountPoint center;
  AutoCountRect bbox;
  float score = 0;
};

// The sample box mapped into the page image.
struct SampleRect {
  uint32_t x0 = 0, y0 = 0, sw = 0, sh = 0;
};

// A binary image: 1 where a pixel counts (dark, or an edge), 0 elsewhere.
struct BinaryImage {
  std::vector<uint8_t> bits;
  uint32_t width = 0, height = 0;
};

inline constexpr std::array<int, 8> kStandardRotations = {0, 60, 90, 120, 180, 240, 270, 300};
inline constexpr std::array<float, 3> kStandardScales = {0.88f, 1.0f, 1.14f};

inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A float as an unsigned count: clamped first (NaN and negatives give 0), since converting an
// out-of-range float is undefined.
inline uint32_t float_to_u32(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967040.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// round(v) with halves away from zero, as an unsigned count.
inline uint32_t round_u32(float v) { return float_to_u32(std::round(v)); }

// "rot60:scale0.88"
std::string variant_label(int angle, float scale);

using AutoCountClock = std::chrono::steady_clock;
// Whole milliseconds since `start`.
long long elapsed_ms(AutoCountClock::time_point start);

}  // namespace kv
