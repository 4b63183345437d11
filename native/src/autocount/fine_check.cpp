#include "autocount/fine_check.h"

#include <algorithm>
#include <array>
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

// Probes (row * width + column of a box `width` wide) at a placement in the window.
struct Probes {
  const std::vector<uint32_t>& at;
  uint32_t width, height;
};

struct Placed {
  Placement at;
  uint64_t cost;
};

// The placement of least probe cost (the sum of the probes' capped distances to the window's ink)
// within `reach` of the centred one: every third shift first, then the eight around the best of
// those. The box must fit the window.
Placed best_placement(const Probes& probes, const std::vector<uint16_t>& window_distance, uint32_t window_width,
                      uint32_t window_height, uint32_t reach) {
  std::vector<uint32_t> offsets;  // of each probe from the box's corner, in the window
  offsets.reserve(probes.at.size());
  for (uint32_t p : probes.at) offsets.push_back(p / probes.width * window_width + p % probes.width);
  auto cost_at = [&](uint32_t x, uint32_t y) {
    const uint16_t* corner = window_distance.data() + static_cast<std::size_t>(y) * window_width + x;
    uint64_t sum = 0;
    for (uint32_t o : offsets) sum += std::min(kProbeCap, corner[o]);
    return sum;
  };
  const uint32_t cx = (window_width - probes.width) / 2, cy = (window_height - probes.height) / 2;
  const uint32_t x0 = cx > reach ? cx - reach : 0, y0 = cy > reach ? cy - reach : 0;
  const uint32_t x1 = std::min(cx + reach, window_width - probes.width);
  const uint32_t y1 = std::min(cy + reach, window_height - probes.height);
  Placed best{{cx, cy}, cost_at(cx, cy)};
  auto consider = [&](uint32_t x, uint32_t y) {
    const uint64_t cost = cost_at(x, y);
    if (cost < best.cost) best = {{x, y}, cost};
  };
  for (uint32_t y = y0; y <= y1; y += 3)
    for (uint32_t x = x0; x <= x1; x += 3) consider(x, y);
  const Placement coarse = best.at;
  for (uint32_t y = coarse.y > y0 ? coarse.y - 1 : y0; y <= std::min(coarse.y + 1, y1); ++y)
    for (uint32_t x = coarse.x > x0 ? coarse.x - 1 : x0; x <= std::min(coarse.x + 1, x1); ++x) consider(x, y);
  return best;
}

Probes probes_of(const FineTemplate::Variant& v) { return {v.probes, v.ink.width, v.ink.height}; }

uint32_t probe_step(std::size_t points) { return std::max<uint32_t>(static_cast<uint32_t>(points) / 150, 1); }

// The turns between the scan's own, every 5 degrees, and scales between and a little past its own.
constexpr int kPoseStep = 5;
constexpr std::array<float, 5> kPoseScales = {0.8f, 0.88f, 1.0f, 1.14f, 1.25f};
constexpr std::size_t kPosesCompared = 3;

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

FineTemplate::Variant FineTemplate::make_variant(const BinaryImage& ink, int angle, float scale) {
  Variant v;
  v.ink = transform_template_mask(ink.bits, ink.width, ink.height, angle, scale);
  v.area = transform_template_mask(std::vector<uint8_t>(ink.bits.size(), 1), ink.width, ink.height, angle, scale);
  v.points = ink_points(v.ink, 1);
  v.probes = ink_points(v.ink, probe_step(v.points.size()));
  v.distance = build_chamfer_distance_transform(v.ink.bits, v.ink.width, v.ink.height);
  return v;
}

namespace {

// Where the sample's ink points land in a turned and scaled box: the inverse of the mapping of
// transform_template_mask, to within its rounding.
std::vector<uint32_t> turned_points(const std::vector<uint32_t>& points, const BinaryImage& ink, const BinaryImage& box,
                                    int angle, float scale) {
  const float a = static_cast<float>(angle) * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  const float half_w = (static_cast<float>(ink.width) - 1.0f) * 0.5f;
  const float half_h = (static_cast<float>(ink.height) - 1.0f) * 0.5f;
  const float half_tw = static_cast<float>(box.width - 1) * 0.5f, half_th = static_cast<float>(box.height - 1) * 0.5f;
  std::vector<uint32_t> out;
  out.reserve(points.size());
  for (uint32_t p : points) {
    const float du = static_cast<float>(p % ink.width) - half_w, dv = static_cast<float>(p / ink.width) - half_h;
    const uint32_t col = std::min(round_u32(half_tw + (c * du - s * dv) * scale), box.width - 1);
    const uint32_t row = std::min(round_u32(half_th + (s * du + c * dv) * scale), box.height - 1);
    out.push_back(row * box.width + col);
  }
  return out;
}

}  // namespace

std::optional<FineTemplate> FineTemplate::make(const LumaImage& sample) {
  FineTemplate t;
  t.ink_ = ink_of(sample);
  const std::vector<uint32_t> points = ink_points(t.ink_, 1);
  if (points.size() < 8) return std::nullopt;
  auto fit = [&](const BinaryImage& box) {
    t.max_width_ = std::max(t.max_width_, box.width);
    t.max_height_ = std::max(t.max_height_, box.height);
  };
  for (int angle : kStandardRotations)
    for (float scale : kStandardScales) {
      Variant v = make_variant(t.ink_, angle, scale);
      if (v.points.size() < 8) continue;
      fit(v.ink);
      t.variants_.push_back(std::move(v));
    }
  if (t.variants_.empty()) return std::nullopt;
  // A few dozen probes place a pose well enough to rank it.
  const uint32_t every = std::max<uint32_t>(static_cast<uint32_t>(points.size()) / 40, 1);
  const std::vector<uint32_t> probes = ink_points(t.ink_, every);
  auto standard = [](int angle, float scale) {
    return std::find(kStandardRotations.begin(), kStandardRotations.end(), angle) != kStandardRotations.end() &&
           std::find(kStandardScales.begin(), kStandardScales.end(), scale) != kStandardScales.end();
  };
  for (int angle = 0; angle < 360; angle += kPoseStep)
    for (float scale : kPoseScales) {
      if (standard(angle, scale)) continue;
      Pose pose{angle, scale, turned_size(t.ink_.width, t.ink_.height, angle, scale), {}};
      pose.probes = turned_points(probes, t.ink_, pose.box, angle, scale);
      fit(pose.box);
      t.poses_.push_back(std::move(pose));
    }
  return t;
}

float FineTemplate::agreement(const LumaImage& around, uint32_t reach, float find_width, float find_height,
                              float enough) const {
  const BinaryImage ink = ink_of(around);
  const std::vector<uint16_t> distance = build_chamfer_distance_transform(ink.bits, ink.width, ink.height);
  const BinaryImage own = without_long_runs(ink, max_width_, max_height_);
  auto fits = [&](const BinaryImage& box) { return box.width <= ink.width && box.height <= ink.height; };
  auto compare = [&](const Variant& v) {
    return placed_agreement(v, own, distance, best_placement(probes_of(v), distance, ink.width, ink.height, reach).at);
  };
  // The variant the scan saw is most likely the one of the find's size: it goes first.
  auto size_gap = [&](const Variant& v) {
    return std::fabs(static_cast<float>(v.ink.width) - find_width) +
           std::fabs(static_cast<float>(v.ink.height) - find_height);
  };
  std::vector<const Variant*> order;
  for (const Variant& v : variants_)
    if (fits(v.ink)) order.push_back(&v);
  std::stable_sort(order.begin(), order.end(),
                   [&](const Variant* a, const Variant* b) { return size_gap(*a) < size_gap(*b); });
  float best = 0.0f;
  for (const Variant* v : order) {
    best = std::max(best, compare(*v));
    if (best >= enough) return best;
  }

  struct Ranked {
    float cost;  // mean capped probe distance
    const Pose* pose;
  };
  std::vector<Ranked> ranked;
  for (const Pose& pose : poses_) {
    if (!fits(pose.box) || pose.probes.empty()) continue;
    const Placed placed = best_placement({pose.probes, pose.box.width, pose.box.height}, distance, ink.width,
                                         ink.height, reach);
    ranked.push_back({static_cast<float>(placed.cost) / static_cast<float>(pose.probes.size()), &pose});
  }
  const std::size_t compared = std::min(kPosesCompared, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(compared), ranked.end(),
                    [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
  for (std::size_t i = 0; i < compared && best < enough; ++i) {
    const Variant v = make_variant(ink_, ranked[i].pose->angle, ranked[i].pose->scale);
    if (fits(v.ink) && !v.points.empty()) best = std::max(best, compare(v));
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
