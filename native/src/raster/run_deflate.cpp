#include "raster/run_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {

namespace {

constexpr uint32_t kAdlerMod = 65521;
constexpr size_t kBlockSymbols = size_t{1} << 16;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr int kLitLenCodes = 286, kDistCodes = 2, kCodeLengthCodes = 19;

// Run lengths 3..258 as deflate length codes: code - 257, extra bits, extra value.
struct LengthCode {
  uint16_t code;
  uint8_t extra_bits;
  uint16_t extra;
};

const std::array<LengthCode, 259>& length_codes() {
  static const std::array<LengthCode, 259> table = [] {
    constexpr uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, 259> t{};
    for (int c = 0; c < 29; c++) {
      const int last = c == 28 ? 258 : base[c + 1] - 1;
      for (int len = base[c]; len <= last; len++)
        t[len] = {static_cast<uint16_t>(c), extra[c], static_cast<uint16_t>(len - base[c])};
    }
    t[258] = {28, 0, 0};
    return t;
  }();
  return table;
}

// Code lengths of at most max_bits for the symbols with a nonzero frequency (0 for the others):
// minimum-redundancy lengths (Moffat and Katajainen, in place), then the longest folded into
// max_bits with the Kraft sum restored by lengthening shorter codes.
void code_lengths(const uint32_t* freq, int n, int max_bits, uint8_t* lengths) {
  std::fill(lengths, lengths + n, 0);
  std::vector<int> order;
  for (int s = 0; s < n; s++)
    if (freq[s]) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] < freq[b]; });
  const int m = static_cast<int>(order.size());
  if (m == 0) return;
  if (m == 1) {
    lengths[order[0]] = 1;
    return;
  }
  std::vector<uint32_t> a(m);
  for (int i = 0; i < m; i++) a[i] = freq[order[i]];
  int root = 0, leaf = 2;
  a[0] += a[1];
  for (int next = 1; next < m - 1; next++) {
    if (leaf >= m || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = next;
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= m || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = next;
    } else {
      a[next] += a[leaf++];
    }
  }
  a[m - 2] = 0;
  for (int next = m - 3; next >= 0; next--) a[next] = a[a[next]] + 1;
  int avail = 1, used = 0, depth = 0, next = m - 1;
  root = m - 2;
  while (avail > 0) {
    while (root >= 0 && static_cast<int>(a[root]) == depth) {
      used++;
      root--;
    }
    while (avail > used) {
      a[next--] = static_cast<uint32_t>(depth);
      avail--;
    }
    avail = 2 * used;
    depth++;
    used = 0;
  }
  std::array<int, 64> count{};
  for (int i = 0; i < m; i++) count[std::min<uint32_t>(a[i], 63)]++;
  for (int bits = max_bits + 1; bits < 64; bits++) {
    count[max_bits] += count[bits];
    count[bits] = 0;
  }
  uint32_t kraft = 0;
  for (int bits = 1; bits <= max_bits; bits++) kraft += static_cast<uint32_t>(count[bits]) << (max_bits - bits);
  while (kraft > (1u << max_bits)) {
    count[max_bits]--;
    for (int bits = max_bits - 1; bits > 0; bits--) {
      if (count[bits]) {
        count[bits]--;
        count[bits + 1] += 2;
        break;
      }
    }
    kraft--;
  }
  // The rarest symbols take the longest codes.
  int pos = 0;
  for (int bits = max_bits; bits >= 1; bits--)
    for (int k = 0; k < count[bits]; k++) lengths[order[pos++]] = static_cast<uint8_t>(bits);
}

// Canonical codes for the lengths, bit-reversed as deflate writes them (least significant first).
void canonical_codes(const uint8_t* lengths, int n, uint16_t* codes) {
  std::array<uint16_t, kMaxCodeBits + 2> count{}, next{};
  for (int s = 0; s < n; s++) count[lengths[s]]++;
  count[0] = 0;
  uint16_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; bits++) {
    code = static_cast<uint16_t>((code + count[bits - 1]) << 1);
    next[bits] = code;
  }
  for (int s = 0; s < n; s++) {
    const int len = lengths[s];
    if (!len) continue;
    uint16_t c = next[len]++, r = 0;
    for (int i = 0; i < len; i++) r = static_cast<uint16_t>((r << 1) | ((c >> i) & 1));
    codes[s] = r;
  }
}

// Bits into bytes, least significant first, up to 56 at a time: whole bytes are stored as they
// fill, 8 at a time, so the buffer needs room for 8 bytes past the last. Kept in locals while a
// block is written: through members, every store of a byte would make the compiler reload them.
struct BitWriter {
  uint8_t* out;
  size_t pos;
  uint64_t buf;
  int count;
  void put(uint64_t bits, int n) {
    buf |= bits << count;
    count += n;
    std::memcpy(out + pos, &buf, 8);
    pos += static_cast<size_t>(count >> 3);
    buf >>= count & ~7;
    count &= 7;
  }
};

// Code lengths as code-length symbols: 0..15 a length, 16 repeats the previous 3..6 times (2
// extra bits), 17 and 18 give 3..10 and 11..138 zeros (3 and 7 extra bits).
struct CodeLengthSymbol {
  uint8_t symbol, extra;
};

std::vector<CodeLengthSymbol> code_length_symbols(const uint8_t* lengths, int n) {
  std::vector<CodeLengthSymbol> out;
  for (int i = 0; i < n;) {
    const uint8_t len = lengths[i];
    int run = 1;
    while (i + run < n && lengths[i + run] == len) run++;
    i += run;
    if (len == 0) {
      while (run >= 11) {
        const int k = std::min(run, 138);
        out.push_back({18, static_cast<uint8_t>(k - 11)});
        run -= k;
      }
      if (run >= 3) {
        out.push_back({17, static_cast<uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      out.push_back({len, 0});
      run--;
      while (run >= 3) {
        const int k = std::min(run, 6);
        out.push_back({16, static_cast<uint8_t>(k - 3)});
        run -= k;
      }
    }
    for (; run > 0; run--) out.push_back({len, 0});
  }
  return out;
}

}  // namespace

RunDeflater::RunDeflater(std::vector<uint8_t>& out) : out_(out) {
  out_.push_back(0x78);  // deflate, 32K window
  out_.push_back(0x01);
  symbols_.resize(kBlockSymbols);
}

void RunDeflater::adler_reduce() {
  s1_ %= kAdlerMod;
  s2_ %= kAdlerMod;
}

void RunDeflater::adler_run(uint8_t b, size_t n) {
  if (s1_ >= (uint64_t{1} << 32) || s2_ >= (uint64_t{1} << 61)) adler_reduce();
  // n zeros add n * s1 to s2 (under 2^61 while s1 < 2^32 and n < 2^29); other runs add
  // n * s1 + b * n (n + 1) / 2 to s2 and n * b to s1.
  if (b == 0 && n < (size_t{1} << 29)) {
    s2_ += n * s1_;
    return;
  }
  if (n < 16) {
    for (size_t i = 0; i < n; i++) {
      s1_ += b;
      s2_ += s1_;
    }
    return;
  }
  adler_reduce();
  const uint64_t m = n % kAdlerMod, tri = (n % (2 * kAdlerMod)) * ((n + 1) % (2 * kAdlerMod)) / 2 % kAdlerMod;
  s2_ = (s2_ + m * s1_ + b * tri) % kAdlerMod;
  s1_ = (s1_ + m * b) % kAdlerMod;
}

void RunDeflater::literal(uint8_t b) {
  symbols_[symbol_count_++] = b;
  last_ = b;
  if (symbol_count_ == kBlockSymbols) flush_block(false);
}

void RunDeflater::run_ends() {
  if (run_ == 0) return;
  adler_run(static_cast<uint8_t>(last_), run_);
  size_t r = run_;
  run_ = 0;
  while (r >= 3) {
    size_t len = std::min<size_t>(r, 258);
    if (r > 258 && r - 258 < 3) len = r - 3;  // leave a run that a match can still take
    symbols_[symbol_count_++] = static_cast<uint16_t>(256 + len);
    r -= len;
    if (symbol_count_ == kBlockSymbols) flush_block(false);
  }
  for (; r > 0; r--) literal(static_cast<uint8_t>(last_));
}

void RunDeflater::write(const uint8_t* data, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (last_ >= 0 && data[i] == last_) {
      const uint64_t pattern = 0x0101010101010101ull * static_cast<uint8_t>(last_);
      size_t j = i;
      uint64_t word;
      while (j + 32 <= n) {  // four words at a time while the run lasts
        uint64_t w[4];
        std::memcpy(w, data + j, 32);
        if (((w[0] ^ pattern) | (w[1] ^ pattern) | (w[2] ^ pattern) | (w[3] ^ pattern)) != 0) break;
        j += 32;
      }
      while (j + 8 <= n && (std::memcpy(&word, data + j, 8), word == pattern)) j += 8;
      while (j < n && data[j] == last_) j++;
      run_ += j - i;
      i = j;
      continue;
    }
    if (run_) run_ends();
    // Literals up to the block's end, while no run of three repeats starts (a shorter one costs
    // less as literals), or until the data ends in a possible run that the next data may extend.
    // The sums stay well within 64 bits over one block once reduced below 2^32 and 2^61.
    if (s1_ >= (uint64_t{1} << 32) || s2_ >= (uint64_t{1} << 61)) adler_reduce();
    uint16_t* const symbols = symbols_.data();
    size_t count = symbol_count_;
    uint64_t s1 = s1_, s2 = s2_;
    int prev = last_;
    while (i < n && count < kBlockSymbols) {
      const uint8_t b = data[i];
      if (b == prev && (i + 3 > n || (data[i + 1] == b && data[i + 2] == b))) break;
      i++;
      s1 += b;
      s2 += s1;
      symbols[count++] = b;
      prev = b;
    }
    symbol_count_ = count;
    s1_ = s1;
    s2_ = s2;
    last_ = prev;
    if (count == kBlockSymbols) flush_block(false);
  }
}

void RunDeflater::write_repeat(uint8_t b, size_t n) {
  if (n == 0) return;
  if (last_ != b) {  // the first copy as a literal, without write's scan
    if (run_) run_ends();
    if (s1_ >= (uint64_t{1} << 32) || s2_ >= (uint64_t{1} << 61)) adler_reduce();
    s1_ += b;
    s2_ += s1_;
    literal(b);
    n--;
  }
  run_ += n;
}

void RunDeflater::flush_block(bool last) {
  adler_reduce();
  // How often each symbol occurs, counted here rather than as symbols come: four tables in turn,
  // so that a byte repeated does not wait on its own count.
  const auto& len_codes = length_codes();
  uint32_t lit_freq[kLitLenCodes]{};
  {
    std::array<std::array<uint32_t, 256 + 259>, 4> tally{};
    const uint16_t* symbols = symbols_.data();
    size_t k = 0;
    for (; k + 4 <= symbol_count_; k += 4)
      for (int t = 0; t < 4; t++) tally[t][symbols[k + t]]++;
    for (; k < symbol_count_; k++) tally[0][symbols[k]]++;
    for (int v = 0; v < 256 + 259; v++) {
      const uint32_t n = tally[0][v] + tally[1][v] + tally[2][v] + tally[3][v];
      if (n) lit_freq[v < 256 ? v : 257 + len_codes[v - 256].code] += n;
    }
  }
  lit_freq[256]++;  // end of block
  // Room for the block: its header, and at most 21 bits a symbol (a 15-bit code, 5 extra bits,
  // the 1-bit distance).
  const size_t start = out_.size();
  if (const size_t need = start + symbol_count_ * 3 + 1024; need > out_.capacity())
    out_.reserve(std::max(need, 2 * out_.capacity()));
  out_.resize(start + symbol_count_ * 3 + 1024);
  BitWriter bits{out_.data(), start, bit_buf_, bit_count_};
  // Every code has at least two symbols, so that each is complete (some readers refuse others).
  if (std::count_if(lit_freq, lit_freq + kLitLenCodes, [](uint32_t f) { return f > 0; }) < 2) lit_freq[0]++;
  uint8_t lengths[kLitLenCodes + kDistCodes];
  code_lengths(lit_freq, kLitLenCodes, kMaxCodeBits, lengths);
  lengths[kLitLenCodes] = lengths[kLitLenCodes + 1] = 1;  // distance 1, and one unused code
  int hlit = kLitLenCodes;
  while (hlit > 257 && lengths[hlit - 1] == 0) hlit--;
  std::memmove(lengths + hlit, lengths + kLitLenCodes, kDistCodes);
  const auto cl_symbols = code_length_symbols(lengths, hlit + kDistCodes);
  uint32_t cl_freq[kCodeLengthCodes]{};
  for (const auto& s : cl_symbols) cl_freq[s.symbol]++;
  if (std::count_if(cl_freq, cl_freq + kCodeLengthCodes, [](uint32_t f) { return f > 0; }) < 2)
    cl_freq[cl_symbols.front().symbol == 0 ? 1 : 0]++;
  uint8_t cl_lengths[kCodeLengthCodes];
  uint16_t cl_codes[kCodeLengthCodes]{};
  code_lengths(cl_freq, kCodeLengthCodes, kMaxCodeLengthBits, cl_lengths);
  canonical_codes(cl_lengths, kCodeLengthCodes, cl_codes);
  static constexpr uint8_t kOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int hclen = kCodeLengthCodes;
  while (hclen > 4 && cl_lengths[kOrder[hclen - 1]] == 0) hclen--;

  bits.put(last ? 1 : 0, 1);
  bits.put(2, 2);  // dynamic Huffman codes
  bits.put(static_cast<uint32_t>(hlit - 257), 5);
  bits.put(kDistCodes - 1, 5);
  bits.put(static_cast<uint32_t>(hclen - 4), 4);
  for (int i = 0; i < hclen; i++) bits.put(cl_lengths[kOrder[i]], 3);
  static constexpr uint8_t kExtraBits[3] = {2, 3, 7};
  for (const auto& s : cl_symbols) {
    bits.put(cl_codes[s.symbol], cl_lengths[s.symbol]);
    if (s.symbol >= 16) bits.put(s.extra, kExtraBits[s.symbol - 16]);
  }

  uint16_t codes[kLitLenCodes]{};
  canonical_codes(lengths, hlit, codes);
  // Each symbol's bits as one piece: a byte's code; a run's length code, extra bits and the
  // one-bit distance code 0.
  struct Piece {
    uint32_t bits;
    uint32_t count;
  };
  std::array<Piece, 256 + 259> pieces;
  for (int b = 0; b < 256; b++) pieces[b] = {codes[b], lengths[b]};
  for (int len = 3; len <= 258; len++) {
    const LengthCode& lc = len_codes[len];
    const int sym = 257 + lc.code;
    pieces[256 + len] = {codes[sym] | static_cast<uint32_t>(lc.extra) << lengths[sym],
                         lengths[sym] + lc.extra_bits + 1u};
  }
  const uint16_t* symbols = symbols_.data();
  for (size_t k = 0; k < symbol_count_; k++) {
    const Piece piece = pieces[symbols[k]];
    bits.put(piece.bits, static_cast<int>(piece.count));
  }
  bits.put(codes[256], lengths[256]);
  out_.resize(bits.pos);
  bit_buf_ = bits.buf;
  bit_count_ = bits.count;
  symbol_count_ = 0;
}

void RunDeflater::finish() {
  run_ends();
  flush_block(true);
  while (bit_count_ > 0) {
    out_.push_back(static_cast<uint8_t>(bit_buf_));
    bit_buf_ >>= 8;
    bit_count_ -= 8;
  }
  bit_count_ = 0;
  bit_buf_ = 0;
  adler_reduce();
  const uint32_t adler = static_cast<uint32_t>(s2_ << 16 | s1_);
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<uint8_t>(adler >> shift));
}

}  // namespace kv
