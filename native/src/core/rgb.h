// A colour as red, green and blue from 0 to 1.
#pragma once

namespace kv {

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
  bool operator==(const Rgb&) const = default;
};

}  // namespace kv
