// The symbols of the CAD-printed sheets (fixtures/cad/*_symbols.txt, written by make_sheets.py):
// the kind, outline centre and line-work box of every inserted symbol, in world units (points x 3);
// sample boxes drawn around one of them as an estimator draws them; and how a count scores against
// the copies of one kind. Shared by the auto-count tests and the sample-choice benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "autocount/autocount_types.h"

namespace kv::cad {

struct Symbol {
  std::string kind;
  float cx = 0, cy = 0;                   // outline centre: where a found copy's centre lands
  float x = 0, y = 0, width = 0, height = 0;  // box of its line work
};

inline std::vector<Symbol> read_symbols(const std::string& path) {
  std::vector<Symbol> out;
  std::ifstream in(path);
  for (Symbol s; in >> s.kind >> s.cx >> s.cy >> s.x >> s.y >> s.width >> s.height;) out.push_back(s);
  return out;
}

inline std::vector<Symbol> of_kind(const std::vector<Symbol>& all, const std::string& kind) {
  std::vector<Symbol> out;
  for (const Symbol& s : all)
    if (s.kind == kind) out.push_back(s);
  return out;
}

// How an estimator boxes a sample: just around the line work with a little room, with more room,
// or cutting a little off the ends of its strokes.
enum class BoxStyle { Snug, Loose, Tight };
inline const char* style_name(BoxStyle s) { return s == BoxStyle::Snug ? "snug" : s == BoxStyle::Loose ? "loose" : "tight"; }
inline constexpr BoxStyle kBoxStyles[] = {BoxStyle::Snug, BoxStyle::Loose, BoxStyle::Tight};

inline AutoCountRect sample_box(const Symbol& s, BoxStyle style) {
  // 1.5 pt of room; loose adds an eighth of each side, tight cuts a sixteenth off each end.
  const float room = 4.5f;
  float mx = room, my = room;
  if (style == BoxStyle::Loose) mx += s.width / 8, my += s.height / 8;
  if (style == BoxStyle::Tight) mx = -s.width / 16, my = -s.height / 16;
  return {s.x - mx, s.y - my, s.width + 2 * mx, s.height + 2 * my};
}

// The symbol on a page turned clockwise by `quarter_turns`, the unturned page being `w` x `h`.
inline Symbol turned(Symbol s, int quarter_turns, float w, float h) {
  const Symbol o = s;
  switch (quarter_turns % 4) {
    case 1:
      s.cx = h - o.cy, s.cy = o.cx, s.x = h - o.y - o.height, s.y = o.x, s.width = o.height, s.height = o.width;
      break;
    case 2:
      s.cx = w - o.cx, s.cy = h - o.cy, s.x = w - o.x - o.width, s.y = h - o.y - o.height;
      break;
    case 3:
      s.cx = o.cy, s.cy = w - o.cx, s.x = o.y, s.y = w - o.x - o.width, s.width = o.height, s.height = o.width;
      break;
    default: break;
  }
  return s;
}

// How near a result's centre must come to a copy's: a third of the symbol's smaller side.
inline float tolerance(const Symbol& s) { return std::max(std::min(s.width, s.height) / 3, 6.0f); }

struct Score {
  std::vector<bool> found;             // per copy
  std::vector<std::size_t> false_hits;  // indices of the results on no copy
  std::size_t results = 0;
  std::size_t hits() const { return static_cast<std::size_t>(std::count(found.begin(), found.end(), true)); }
  float precision() const { return results ? static_cast<float>(hits()) / static_cast<float>(results) : 0.0f; }
  float recall() const { return found.empty() ? 0.0f : static_cast<float>(hits()) / static_cast<float>(found.size()); }
};

// Each result counts for the first copy not yet counted within its tolerance.
inline Score score(const std::vector<AutoCountCandidateResult>& results, const std::vector<Symbol>& copies) {
  Score out{std::vector<bool>(copies.size(), false), {}, results.size()};
  for (std::size_t r = 0; r < results.size(); ++r) {
    bool matched = false;
    for (std::size_t i = 0; i < copies.size() && !matched; ++i)
      if (!out.found[i] && std::hypot(results[r].center.x - copies[i].cx, results[r].center.y - copies[i].cy) <=
                               tolerance(copies[i]))
        out.found[i] = matched = true;
    if (!matched) out.false_hits.push_back(r);
  }
  return out;
}

}  // namespace kv::cad
