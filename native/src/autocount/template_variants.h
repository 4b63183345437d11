// Cutting the sample out of a mask and making its rotated and scaled copies. Every result is an
// owned value; nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <vector>

#include "autocount/autocount_types.h"

namespace kv {

// The w x h bytes of the rectangle at (x0, y0) of a mask `mask_width` wide, row by row. The
// caller guarantees the rectangle lies inside the mask.
std::vector<uint8_t> copy_mask_region(const std::vector<uint8_t>& mask, uint32_t mask_width, uint32_t x0, uint32_t y0,
                                      uint32_t w, uint32_t h);

// The size of a w x h template rotated by `angle` degrees and scaled: the rotated box, at least
// 1 x 1 (no pixels).
BinaryImage turned_size(uint32_t w, uint32_t h, int angle, float scale);

// The template rotated by `angle` degrees about its centre and scaled, by nearest-neighbour
// inverse mapping; the output grows to hold the rotated box (turned_size).
BinaryImage transform_template_mask(const std::vector<uint8_t>& tmpl, uint32_t w, uint32_t h, int angle, float scale);

struct PixelPos {
  uint32_t x, y;
};

uint32_t count_set(const BinaryImage& image);
// The positions of the pixels that are set (or clear) in raster order, keeping every k-th one
// starting with the first; a template the size of a page never holds all its points at once.
std::vector<PixelPos> thinned_positions(const BinaryImage& image, bool set, uint32_t k);

}  // namespace kv
