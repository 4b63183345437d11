// The default window icon: the 32 x 32 icon of native/config/icons as raw RGBA pixels, rows packed
// top to bottom, alpha not premultiplied (generated at build time by kv-window-icon).
#pragma once

#include <cstddef>

namespace kv {

inline constexpr int kWindowIconSide = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSide * kWindowIconSide * 4;

extern const unsigned char kDefaultWindowIcon[kWindowIconBytes];

}  // namespace kv
