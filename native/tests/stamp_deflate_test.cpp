#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/markup_raster.h"
#include "raster/run_deflate.h"

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

// What zlib reads back from a stream (its Adler-32 checked), or nothing when it refuses it.
std::optional<Bytes> inflate_all(const Bytes& stream, size_t expected_size) {
  Bytes out(expected_size + 1);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) return std::nullopt;
  out.resize(size);
  return out;
}

uint32_t lcg = 12345;
uint32_t next_random() { return lcg = lcg * 1103515245u + 12345u, lcg >> 8; }

// Runs of one byte with the given lengths, each run a different byte from the one before.
Bytes runs(const std::vector<size_t>& lengths) {
  Bytes out;
  uint8_t b = 0;
  for (size_t n : lengths) {
    out.insert(out.end(), n, b);
    b = static_cast<uint8_t>(b + 1 + next_random() % 200);
  }
  return out;
}

// Symbol k about fib(k) times, scattered: the unlimited Huffman code would be far deeper than
// deflate's 15 bits.
Bytes skewed() {
  Bytes out;
  uint64_t a = 1, b = 1;
  for (int k = 0; k < 26; k++) {
    out.insert(out.end(), a, static_cast<uint8_t>(k * 7));
    const uint64_t c = a + b;
    a = b;
    b = c;
  }
  for (size_t i = out.size() - 1; i > 0; i--) std::swap(out[i], out[next_random() % (i + 1)]);
  return out;
}

TEST(RunDeflate, ZlibReadsBackWhatWasWritten) {
  const struct {
    const char* name;
    std::function<Bytes()> make;
  } cases[] = {
      {"nothing", [] { return Bytes{}; }},
      {"one byte", [] { return Bytes{42}; }},
      {"zeros over many runs of the longest match", [] { return Bytes(3'000'000, 0); }},
      {"random bytes over several blocks",
       [] {
         Bytes b(300'000);
         for (auto& v : b) v = static_cast<uint8_t>(next_random());
         return b;
       }},
      {"runs around the match limits", [] { return runs({1, 2, 3, 4, 257, 258, 259, 260, 261, 516, 517, 1, 3}); }},
      {"random runs",
       [] {
         std::vector<size_t> lengths(20'000);
         for (auto& n : lengths) n = 1 + next_random() % (next_random() % 2 ? 4 : 700);
         return runs(lengths);
       }},
      {"frequencies deeper than 15 bits", skewed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = c.make();
    // Whole, and in pieces of awkward sizes that split runs.
    for (size_t piece : {data.size() + 1, size_t{7}, size_t{4093}}) {
      Bytes stream;
      RunDeflater d(stream);
      for (size_t at = 0; at < data.size(); at += piece) d.write(data.data() + at, std::min(piece, data.size() - at));
      d.finish();
      auto back = inflate_all(stream, data.size());
      ASSERT_TRUE(back) << "piece " << piece;
      EXPECT_TRUE(*back == data) << "piece " << piece;
    }
  }
  // Long zero data comes out small; bytes of no pattern barely grow.
  Bytes zeros_stream, random_stream;
  RunDeflater zeros(zeros_stream), noise(random_stream);
  zeros.write_repeat(0, 10'000'000);
  zeros.finish();
  Bytes random(100'000);
  for (auto& v : random) v = static_cast<uint8_t>(next_random());
  noise.write(random.data(), random.size());
  noise.finish();
  EXPECT_LT(zeros_stream.size(), 20'000u);
  EXPECT_LT(random_stream.size(), random.size() + random.size() / 50);
  auto back = inflate_all(zeros_stream, 10'000'000);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Bytes(10'000'000, 0));
}

// Repeats given apart from other bytes (as stamp rows give the runs between changed pixels):
// each may follow the same byte, another byte or nothing, and be of any length.
TEST(RunDeflate, RepeatsBetweenBytesReadBack) {
  Bytes stream, want;
  RunDeflater d(stream);
  for (int piece = 0; piece < 40'000; piece++) {
    const uint32_t r = next_random();
    const uint8_t b = static_cast<uint8_t>(r % 3 == 0 ? 0 : r >> 8);
    const size_t n = r % 5 == 0 ? 200 + r % 700 : 1 + r % 6;
    if (r % 2) {
      d.write_repeat(b, n);
      want.insert(want.end(), n, b);
    } else {
      Bytes bytes(n);
      for (auto& v : bytes) v = static_cast<uint8_t>(next_random() % 4);
      d.write(bytes.data(), bytes.size());
      want.insert(want.end(), bytes.begin(), bytes.end());
    }
  }
  d.finish();
  auto back = inflate_all(stream, want.size());
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == want);
}

// Undoes the "Up" filter of rows of `row_bytes` (each led by its filter byte).
Bytes unfilter(const Bytes& filtered, size_t row_bytes, size_t rows) {
  Bytes out(row_bytes * rows), prev(row_bytes, 0);
  for (size_t y = 0; y < rows; y++) {
    const uint8_t* in = filtered.data() + y * (row_bytes + 1);
    EXPECT_EQ(in[0], 2);
    for (size_t i = 0; i < row_bytes; i++) out[y * row_bytes + i] = prev[i] = static_cast<uint8_t>(in[i + 1] + prev[i]);
  }
  return out;
}

// A straight channel at alpha a as the drawn (premultiplied) pixel holds it, rounded to nearest.
int premultiplied(int c, int a) { return (c * a + 127) / 255; }

// The decoded colour and soft-mask rows of a stamp.
std::pair<Bytes, Bytes> decoded(const DeflatedStamp& stamp) {
  const size_t w = stamp.width, h = stamp.height;
  auto rgb = inflate_all(stamp.rgb, (w * 3 + 1) * h), alpha = inflate_all(stamp.alpha, (w + 1) * h);
  EXPECT_TRUE(rgb && alpha);
  EXPECT_EQ(rgb ? rgb->size() : 0, (w * 3 + 1) * h);
  EXPECT_EQ(alpha ? alpha->size() : 0, (w + 1) * h);
  return {unfilter(rgb.value_or(Bytes{}), w * 3, h), unfilter(alpha.value_or(Bytes{}), w, h)};
}

Markups refs_of(const std::vector<commands::MarkupData>& list) {
  Markups refs;
  for (const auto& m : list) refs.push_back(&m);
  return refs;
}

// The stored colour and soft-mask rows hold the drawn pixels exactly: the alpha as drawn, the
// colour of opaque pixels as drawn, and for semi-transparent fills and antialiased edges a
// straight colour that premultiplies to the drawn pixel (rows equal to the one above included);
// where nothing is drawn the alpha is zero and the colour (hidden) is the one stored above it,
// black in the first row; drawn a band of rows at a time they are the same as drawn whole.
TEST(StampDeflate, RowsHoldTheStraightPixels) {
  std::vector<commands::MarkupData> list;
  ASSERT_FALSE(read_json(Json::parse(R"([
    {"id":"a","type":"area","paths":[[[10,10],[150,10],[150,590],[10,590]],[[40,250],[120,250],[120,270],[40,270]]],
     "properties":{"color":"#3b82f6","holeIndices":[1]}},
    {"id":"l","type":"linear","paths":[[[0,120],[230,520],[40,170]]],"properties":{"color":"#ef4444","lineThickness":3}},
    {"id":"h","type":"highlight","paths":[[[100,40],[200,40],[200,300],[100,300]]],"properties":{"color":"#ffff00","alpha":0.5}},
    {"id":"c","type":"count","paths":[[[60,140],[180,30],[200,256]]],"properties":{"color":"#10b981"}}])"),
                         list));
  const Markups refs = refs_of(list);
  for (StampCanvas canvas : {StampCanvas{237, 600, -3, 0, 1, 1}, StampCanvas{1, 1, 60, 140, 1, 1}}) {
    SCOPED_TRACE(canvas.width);
    auto image = render_markups(canvas, refs);
    ASSERT_TRUE(image);
    auto whole = deflate_stamp(*image);
    std::vector<unsigned char> band;
    auto banded = draw_deflated_stamp(canvas, refs, band);
    ASSERT_TRUE(whole && banded);
    const size_t w = canvas.width, h = canvas.height;
    for (const DeflatedStamp* stamp : {&*whole, &*banded}) {
      ASSERT_EQ(stamp->width, w);
      ASSERT_EQ(stamp->height, h);
      const auto [colour, mask] = decoded(*stamp);
      ASSERT_EQ(colour.size(), w * h * 3);
      ASSERT_EQ(mask.size(), w * h);
      int mismatches = 0, partial = 0, hidden = 0;  // hidden: transparent under a colour
      for (size_t y = 0; y < h; y++) {
        for (size_t x = 0; x < w; x++) {
          const Rgba8 p = image->pixel(static_cast<int>(x), static_cast<int>(y));
          const uint8_t* c = colour.data() + (y * w + x) * 3;
          if (p.a > 0 && p.a < 255) partial++;
          const uint8_t* above = y > 0 ? c - w * 3 : nullptr;
          const Rgba8 want = p.a > 0 ? p : above ? Rgba8{above[0], above[1], above[2], 0} : Rgba8{0, 0, 0, 0};
          const bool shows_the_same =
              p.a == 0 || p.a == 255
                  ? c[0] == want.r && c[1] == want.g && c[2] == want.b
                  : premultiplied(c[0], p.a) == premultiplied(p.r, p.a) &&
                        premultiplied(c[1], p.a) == premultiplied(p.g, p.a) &&
                        premultiplied(c[2], p.a) == premultiplied(p.b, p.a);
          if (!shows_the_same || mask[y * w + x] != p.a) mismatches++;
          if (p.a == 0 && above && (above[0] || above[1] || above[2])) hidden++;
        }
      }
      EXPECT_EQ(mismatches, 0);
      if (w > 1) {
        EXPECT_GT(partial, 1000);  // the case covers semi-transparent pixels
        EXPECT_GT(hidden, 1000);   // and transparent pixels below drawn ones
      }
    }
  }
}

// Below full opacity several straight colours premultiply to the same drawn pixel; the one
// stored above is kept where it is among them, so the antialiased edges of a line of one colour
// store that colour (rows filter to zeros there) instead of the rounding noise of undoing the
// premultiplication at each alpha.
TEST(StampDeflate, EdgesOfOneColourStoreThatColour) {
  std::vector<commands::MarkupData> list;
  ASSERT_FALSE(read_json(Json::parse(R"([
    {"id":"l","type":"linear","paths":[[[5,5],[190,60],[20,195]]],"properties":{"color":"#ef4444","lineThickness":3}}])"),
                         list));
  const Markups refs = refs_of(list);
  const StampCanvas canvas{200, 200, 0, 0, 1, 1};
  std::vector<unsigned char> band;
  auto stamp = draw_deflated_stamp(canvas, refs, band);
  ASSERT_TRUE(stamp);
  const auto [colour, mask] = decoded(*stamp);
  ASSERT_EQ(mask.size(), size_t{200 * 200});
  // Columns crossed more than once: from the second crossing on, the column carries the colour.
  std::vector<int> drawn_above(200, 0);
  int partial = 0, exact = 0;
  for (size_t y = 0; y < 200; y++) {
    for (size_t x = 0; x < 200; x++) {
      const uint8_t a = mask[y * 200 + x];
      const uint8_t* c = colour.data() + (y * 200 + x) * 3;
      if (a == 255) drawn_above[x] = 1;
      if (a == 0 || a == 255 || !drawn_above[x]) continue;
      partial++;
      if (c[0] == 0xef && c[1] == 0x44 && c[2] == 0x44) exact++;
    }
  }
  EXPECT_GT(partial, 200);
  // The drawing rounds a few halves the other way (a pixel that the colour itself does not
  // premultiply to); the column then carries the colour next to it.
  EXPECT_GE(exact * 100, partial * 95);
}

}  // namespace
}  // namespace kv
