// A stamp's rows, top to bottom, into the two streams the PDF stores (markup_raster.h,
// DeflatedStamp): straight colour and alpha, each row led by the "Up" filter byte and less the
// row above, run-length deflated as they come, so that rows can be given a band at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/markup_raster.h"
#include "raster/run_deflate.h"

namespace kv {

class StampEncoder {
 public:
  // Writes into the streams of `reuse`, emptied, so that a caller drawing stamp after stamp
  // keeps their memory.
  StampEncoder(uint32_t width, uint32_t height, DeflatedStamp reuse = {});
  StampEncoder(const StampEncoder&) = delete;
  StampEncoder& operator=(const StampEncoder&) = delete;

  // The next `count` rows of premultiplied ARGB pixels (cairo's format), `stride` bytes apart.
  void add_rows(const unsigned char* rows, int stride, int count);
  // The streams, once every row was given (with room to spare: give them back through `reuse`
  // or drop them soon). The encoder is spent afterwards.
  DeflatedStamp finish();

 private:
  void add_row(const uint32_t* line, const uint32_t* above);

  DeflatedStamp out_;
  RunDeflater rgb_, alpha_;
  std::vector<uint8_t> straight_, up_, alpha_up_;  // one row each
  std::vector<uint32_t> last_;  // the last row given, the row above the next
};

}  // namespace kv
