// A zlib stream encoder for data that is mostly runs of one byte, as filtered stamp rows are
// (about 95% zeros): it looks only for repeats of the previous byte, so a run costs a few
// instructions per 8 bytes, and codes each block with Huffman codes of its own. On stamps it is
// several times faster than a general deflate at its fastest level, and no larger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

class RunDeflater {
 public:
  // Appends the stream to `out`, which must outlive the encoder.
  explicit RunDeflater(std::vector<uint8_t>& out);

  void write(const uint8_t* data, size_t n);
  // n copies of the byte b.
  void write_repeat(uint8_t b, size_t n);
  // Ends the stream (the last block and the Adler-32 of all the data). Nothing may follow.
  void finish();

 private:
  void literal(uint8_t b);
  void run_ends();
  void flush_block(bool last);
  void adler_run(uint8_t b, size_t n);
  void adler_reduce();

  std::vector<uint8_t>& out_;
  // The block so far: a byte (< 256), or 256 + a run length; symbol_count_ of them are used.
  std::vector<uint16_t> symbols_;
  size_t symbol_count_ = 0;
  uint64_t bit_buf_ = 0;  // the bits (fewer than 8) of the last block's last byte
  int bit_count_ = 0;
  int last_ = -1;     // the previous byte; -1 before the first
  size_t run_ = 0;    // repeats of last_ not yet coded
  uint64_t s1_ = 1, s2_ = 0;  // the Adler-32 sums, reduced only now and then
};

}  // namespace kv
