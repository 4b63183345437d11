// The one owner type of a Leptonica image.
#pragma once

#include <leptonica/allheaders.h>

#include <memory>

namespace kv {

struct PixDeleter {
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

}  // namespace kv
