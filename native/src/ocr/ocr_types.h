// What OCR hands back: blocks of lines of characters with boxes in page space (points).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct OcrChar {
  std::string utf8;  // one character; a blank between words is a character too
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct OcrLine {
  std::vector<OcrChar> chars;
};

struct OcrBlock {
  std::vector<OcrLine> lines;
};

struct OcrPage {
  std::vector<OcrBlock> blocks;
};

// An 8-bit grey image, rows top to bottom.
struct GrayImage {
  std::vector<uint8_t> pixels;  // stride * height bytes
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// Where an image sits on its page: page point = origin + pixel / scale.
struct PagePlacement {
  float origin_x = 0;
  float origin_y = 0;
  float scale = 1;
};

// How the image is laid out: a whole page (blocks found automatically) or a small region read as
// one column of lines.
enum class OcrLayout { Page, Region };

// An image file's pixels in grey.
struct DecodedImage {
  GrayImage image;
  int dpi = 0;  // the file's own resolution, 0 when it has none
};

}  // namespace kv
