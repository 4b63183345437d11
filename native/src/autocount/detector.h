// The symbol auto-count detector: from the luma image of one rendered page and a sample box, the
// places where the boxed symbol recurs. Single-threaded, no state between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "autocount/autocount_types.h"
#include "core/error.h"

namespace kv {

struct LumaImage {
  std::vector<uint8_t> pixels;  // width * height bytes, rows top to bottom
  uint32_t width = 0, height = 0;
};

// A borrowed RGBA pixel block (4 bytes a pixel, rows `stride` bytes apart).
struct RgbaView {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  uint32_t width = 0, height = 0, stride = 0;
};

// The sample box in the front end's coordinates at `input_zoom`, and how it was asked for.
struct AutoCountRequest {
  float x = 0, y = 0, width = 0, height = 0;
  float input_zoom = 3, scan_zoom = 1, min_score = 0.62f;
};

// (77 R + 150 G + 29 B) >> 8 per pixel; pixels the block does not hold stay white. Logs while
// verbose. Throws only std::bad_alloc.
LumaImage rgba_to_luma(const RgbaView& rgba);
// The same conversion without the log line.
LumaImage luma_of(const RgbaView& rgba);

// The found symbols, best first, at most 180; or a Validation/Internal error. Never throws for
// bad input; std::bad_alloc passes through.
AppResult<std::vector<AutoCountCandidateResult>> detect_candidates_from_luma(const LumaImage& luma,
                                                                             const AutoCountRequest& request);
AppResult<std::vector<AutoCountCandidateResult>> detect_candidates_from_pixmap(const RgbaView& rgba,
                                                                               const AutoCountRequest& request);

// Pieces of the detector, for tests.
AppResult<SampleRect> map_sample_rect(const AutoCountRequest& request, uint32_t width, uint32_t height);
std::vector<uint8_t> threshold_plan(float sample_mean, uint8_t sample_otsu, uint8_t page_otsu);
float generation_floor(float min_score);
BinaryImage sobel_edge_mask(const LumaImage& luma);
BinaryImage adaptive_mask(const LumaImage& luma, uint32_t radius);

}  // namespace kv
