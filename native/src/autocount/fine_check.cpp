#include "autocount/fine_check.h"

#include <algorithm>
#include <cmath>

#include "autocount/chamfer.h"
#include "autocount/template_variants.h"
#include "autocount/verbose_log.h"

namespace kv {

namespace {

constexpr float kFineSide = 60.0f;       // pixels on the sample's smaller side at the fine zoom
constexpr float kFineLongSide = 400.0f;  // never more on its larger side
constexpr float kWorthIt = 1.5f;         // the fine zoom must show the sample this much larger
constexpr uint8_t kInk = 200;            // a fine pixel darker than this is line work
constexpr uint16_t kNear = 7;            // chamfer units: ink within about 2 pixels lies on ink
constexpr uint16_t kProbeCap = 18;       // chamfer units a probe counts at most while placing

BinaryImage ink_of(const LumaImage& luma) {
  BinaryImage out{std::vector<uint8_t>(luma.pixels.size()), luma.width, luma.height};
  for (std::size_t i = 0; i < luma.pixels.size(); ++i) out.bits[i] = luma.pixels[i] < kInk;
  return out;
}

std::vector<uint32_t> ink_points(const BinaryImage& ink, uint32_t every) {
  std::vector<uint32_t> out;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < ink.bits.size(); ++i)
    if (ink.bits[i] && seen++ % every == 0) out.push_back(i);
  return out;
}

struct Placement {
  uint32_t x = 0, y = 0;
};

// The sum of the probes' capped distances to the window's ink with the variant's corner at `at`.
uint64_t probe_cost(const FineTemplate::Variant& v, const std::vector<uint16_t>& window_distance,
                    uint32_t window_width, Placement at) {
  uint64_t sum = 0;
  for (uint32_t p : v.probes) {
    const uint32_t px = p % v.ink.width, py = p / v.ink.width;
    sum += std::min(kProbeCap, window_distance[static_cast<std::size_t>(at.y + py) * window_width + at.x + px]);
  }
  return sum;
}

// The placement of least probe cost within `reach` of the centred one: every second shift first,
// then the eight around the best of those.
Placement best_placement(const FineTemplate::Variant& v, const std::vector<uint16_t>& window_distance,
                         uint32_t window_width, uint32_t window_height, uint32_t reach) {
  const uint32_t cx = (window_width - v.ink.width) / 2, cy = (window_height - v.ink.height) / 2;
  const uint32_t x0 = cx > reach ? cx - reach : 0, y0 = cy > reach ? cy - reach : 0;
  const uint32_t x1 = std::min(cx + reach, window_width - v.ink.width);
  const uint32_t y1 = std::min(cy + reach, window_height - v.ink.height);
  Placement best{cx, cy};
  uint64_t best_cost = probe_cost(v, window_distance, window_width, best);
  auto consider = [&](uint32_t x, uint32_t y) {
    const uint64_t cost = probe_cost(v, window_distance, window_width, {x, y});
    if (cost < best_cost) {
      best_cost = cost;
      best = {x, y};
    }
  };
  for (uint32_t y = y0; y <= y1; y += 2)
    for (uint32_t x = x0; x <= x1; x += 2) consider(x, y);
  const Placement coarse = best;
  for (uint32_t y = coarse.y > y0 ? coarse.y - 1 : y0; y <= std::min(coarse.y + 1, y1); ++y)
    for (uint32_t x = coarse.x > x0 ? coarse.x - 1 : x0; x <= std::min(coarse.x + 1, x1); ++x) consider(x, y);
  return best;
}

// Ink of straight runs longer than any variant (walls, grid and leader lines passing the find)
// cannot be the symbol's; the rest of the window's ink is what it is compared with backward.
BinaryImage without_long_runs(const BinaryImage& ink, uint32_t longest_across, uint32_t longest_down) {
  BinaryImage out = ink;
  auto clear_runs = [&](uint32_t lines, uint32_t length, uint32_t longest, auto at) {
    for (uint32_t line = 0; line < lines; ++line)
      for (uint32_t i = 0; i < length;) {
        uint32_t end = i;
        while (end < length && ink.bits[at(line, end)]) ++end;
        if (end - i > longest)
          for (uint32_t j = i; j < end; ++j) out.bits[at(line, j)] = 0;
        i = end + 1;
      }
  };
  const std::size_t w = ink.width;
  clear_runs(ink.height, ink.width, longest_across, [&](uint32_t row, uint32_t col) { return row * w + col; });
  clear_runs(ink.width, ink.height, longest_down, [&](uint32_t col, uint32_t row) { return row * w + col; });
  return out;
}

// Forward over all the window's ink, backward over its own ink only.
float placed_agreement(const FineTemplate::Variant& v, const BinaryImage& own_ink,
                       const std::vector<uint16_t>& window_distance, Placement at) {
  uint32_t forward_misses = 0;
  for (uint32_t p : v.points) {
    const uint32_t px = p % v.ink.width, py = p / v.ink.width;
    forward_misses += window_distance[static_cast<std::size_t>(at.y + py) * own_ink.width + at.x + px] > kNear;
  }
  uint32_t window_points = 0, backward_misses = 0;
  for (uint32_t row = 0; row < v.ink.height; ++row) {
    const uint8_t* ink = own_ink.bits.data() + static_cast<std::size_t>(at.y + row) * own_ink.width + at.x;
    const std::size_t base = static_cast<std::size_t>(row) * v.ink.width;
    for (uint32_t col = 0; col < v.ink.width; ++col) {
      if (!ink[col] || !v.area.bits[base + col]) continue;
      ++window_points;
      backward_misses += v.distance[base + col] > kNear;
    }
  }
  if (window_points == 0) return 0.0f;
  const float forward_miss = static_cast<float>(forward_misses) / static_cast<float>(v.points.size());
  const float backward_miss = static_cast<float>(backward_misses) / static_cast<float>(window_points);
  return 1.0f - std::max(forward_miss, backward_miss);
}

}  // namespace

float fine_agreement_floor(float min_score) { return clampf(min_score + 0.33f, 0.8f, 0.98f); }

float fine_check_zoom(const AutoCountRequest& r) {
  const float shorter = std::min(r.width, r.height) / r.input_zoom, longer = std::max(r.width, r.height) / r.input_zoom;
  if (!(shorter > 0.0f)) return 0.0f;
  const float zoom = std::min(kFineSide / shorter, kFineLongSide / longer);
  return zoom >= kWorthIt * r.scan_zoom ? zoom : 0.0f;
}

std::optional<FineTemplate> FineTemplate::make(const LumaImage& sample) {
  const BinaryImage ink = ink_of(sample);
  if (count_set(ink) < 8) return std::nullopt;
  const std::vector<uint8_t> whole(ink.bits.size(), 1);
  FineTemplate t;
  for (int angle : kStandardRotations)
    for (float scale : kStandardScales) {
      Variant v;
      v.ink = transform_template_mask(ink.bits, ink.width, ink.height, angle, scale);
      v.area = transform_template_mask(whole, ink.width, ink.height, angle, scale);
      v.points = ink_points(v.ink, 1);
      if (v.points.size() < 8) continue;
      v.probes = ink_points(v.ink, std::max<uint32_t>(static_cast<uint32_t>(v.points.size()) / 150, 1));
      v.distance = build_chamfer_distance_transform(v.ink.bits, v.ink.width, v.ink.height);
      t.max_width_ = std::max(t.max_width_, v.ink.width);
      t.max_height_ = std::max(t.max_height_, v.ink.height);
      t.variants_.push_back(std::move(v));
    }
  if (t.variants_.empty()) return std::nullopt;
  return t;
}

float FineTemplate::agreement(const LumaImage& around, uint32_t reach, float find_width, float find_height,
                              float enough) const {
  const BinaryImage ink = ink_of(around);
  const std::vector<uint16_t> distance = build_chamfer_distance_transform(ink.bits, ink.width, ink.height);
  const BinaryImage own = without_long_runs(ink, max_width_, max_height_);
  // The variant the scan saw is most likely the one of the find's size: it goes first.
  auto size_gap = [&](const Variant& v) {
    return std::fabs(static_cast<float>(v.ink.width) - find_width) +
           std::fabs(static_cast<float>(v.ink.height) - find_height);
  };
  std::vector<const Variant*> order;
  for (const Variant& v : variants_)
    if (v.ink.width <= ink.width && v.ink.height <= ink.height) order.push_back(&v);
  std::stable_sort(order.begin(), order.end(),
                   [&](const Variant* a, const Variant* b) { return size_gap(*a) < size_gap(*b); });
  float best = 0.0f;
  for (const Variant* v : order) {
    const Placement at = best_placement(*v, distance, ink.width, ink.height, reach);
    best = std::max(best, placed_agreement(*v, own, distance, at));
    if (best >= enough) break;
  }
  return best;
}

std::vector<AutoCountCandidateResult> refuse_fine_mismatches(std::vector<AutoCountCandidateResult> found,
                                                             const AutoCountRequest& request,
                                                             const FineRenderer& render) {
  const float zoom = fine_check_zoom(request);
  if (zoom == 0.0f || found.empty()) return found;
  const auto start = AutoCountClock::now();
  auto sample = render({request.x, request.y, request.width, request.height}, zoom);
  if (!sample) return found;
  const std::optional<FineTemplate> tmpl = FineTemplate::make(*sample);
  if (!tmpl) return found;
  // The scan places a find to within about two scan pixels.
  const uint32_t reach = round_u32(2.5f * zoom / request.scan_zoom) + 2;
  const float units = request.input_zoom / zoom;  // front-end units per fine pixel
  const float ww = static_cast<float>(tmpl->window_width(reach)) * units;
  const float wh = static_cast<float>(tmpl->window_height(reach)) * units;
  const float floor = fine_agreement_floor(request.min_score);
  const std::size_t input = found.size();
  std::vector<AutoCountCandidateResult> kept;
  for (const AutoCountCandidateResult& f : found) {
    auto around = render({f.center.x - ww * 0.5f, f.center.y - wh * 0.5f, ww, wh}, zoom);
    const float a = around ? tmpl->agreement(*around, reach, f.bbox.width / units, f.bbox.height / units, floor)
                           : 1.0f;
    if (a >= floor) kept.push_back(f);
  }
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] fine:complete input=%zu kept=%zu zoom=%.2f elapsed_ms=%lld", input, kept.size(),
                  static_cast<double>(zoom), elapsed_ms(start));
  return kept;
}

}  // namespace kv
