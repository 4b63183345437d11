// Two grey-image facilities of the detector: Otsu's threshold level and a Lanczos-3 downscaler.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

// The level t that maximises the between-class variance of the 256-bin histogram when the
// classes are [0, t] and (t, 255]; the first such level on ties, 0 for an empty or flat image.
uint8_t otsu_level(const uint8_t* pixels, std::size_t count);

// Resamples a w x h grey image to out_w x out_h (each at least 1) with a separable Lanczos-3
// filter, widened by the reduction factor so that a downscale averages rather than aliases.
// Returns out_w * out_h bytes; throws only std::bad_alloc.
std::vector<uint8_t> lanczos3_resize(const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t out_w, uint32_t out_h);

}  // namespace kv
