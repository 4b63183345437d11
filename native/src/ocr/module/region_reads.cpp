/*
 * Merges a second OCR reading of a page into a first, adding only lines whose boxes overlap
 * nothing already there. Boxes come from a line's non-blank characters, and a line without such
 * characters is skipped. An added line becomes a block of its own, placed by its top edge.
 */
#include "ocr/module/region_reads.h"

#include <algorithm>
#include <limits>

namespace kv {

namespace {

struct Box {
  // Starts inverted, so the box counts as empty until a character widens it.
  float x0 = std::numeric_limits<float>::max(), y0 = x0;
  float x1 = -std::numeric_limits<float>::max(), y1 = x1;
  bool empty() const { return x0 > x1 || y0 > y1; }
  // The comparisons are strict, so boxes that only share an edge do not meet.
  bool meets(const Box& o) const { return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box box_of(const OcrLine& line) {
  Box b;
  for (const auto& c : line.chars) {
    if (c.utf8 == " ") continue;  // a blank's box spans the gap between two words
    b.x0 = std::min(b.x0, c.x0), b.y0 = std::min(b.y0, c.y0);
    b.x1 = std::max(b.x1, c.x1), b.y1 = std::max(b.y1, c.y1);
  }
  return b;
}

float top_of(const OcrBlock& block) {
  float top = std::numeric_limits<float>::max();
  for (const auto& line : block.lines) top = std::min(top, box_of(line).y0);
  return top;
}

}  // namespace

void add_missed_lines(OcrPage& kept, const OcrPage& other) {
  std::vector<Box> taken;
  for (const auto& block : kept.blocks)
    for (const auto& line : block.lines) taken.push_back(box_of(line));
  for (const auto& block : other.blocks)
    for (const auto& line : block.lines) {
      const Box b = box_of(line);
      if (b.empty() || std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return t.meets(b); })) continue;
      // Goes before the first block that starts lower: with tops at 10 and 50, a line at 30 lands
      // between them.
      const auto at = std::find_if(kept.blocks.begin(), kept.blocks.end(),
                                   [&](const OcrBlock& k) { return top_of(k) > b.y0; });
      kept.blocks.insert(at, OcrBlock{{line}});
      // Later lines of other are checked against this one too, so two that overlap each other are
      // not both added.
      taken.push_back(b);
    }
}

}  // namespace kv
