/*
 * Checks detector candidates by comparing edges in both directions. The sample is cut from the
 * page's edge image and turned into rotated and scaled variants; each candidate window is matched
 * to the variants nearest its size. The forward pass asks how near the variant's edge points lie
 * to page edges, the backward pass how near the window's edges lie to the variant's, both read
 * from distance maps. The blended result replaces the candidate's score or drops it, and windows
 * that cannot be compared are judged on their old score with a discount.
 */
#include "autocount/chamfer.h"

#include <algorithm>
#include <string>

#include "autocount/template_variants.h"
#include "autocount/verbose_log.h"

namespace kv {

// Two sweeps give each pixel its approximate distance to the nearest set pixel, at 3 per straight
// step and 4 per diagonal one: two across and one down costs 3 + 4 = 7. `mask` must hold at least
// width * height entries. With no pixel set, the whole map stays at kChamferFar.
std::vector<uint16_t> build_chamfer_distance_transform(const std::vector<uint8_t>& mask, uint32_t width,
                                                       uint32_t height) {
  std::vector<uint16_t> d(static_cast<std::size_t>(width) * height, kChamferFar);
  for (std::size_t i = 0; i < d.size(); ++i)
    if (mask[i]) d[i] = 0;
  // Sums stay below 65535 and never lower kChamferFar, since 30000 + 4 > 30000.
  auto relax = [](uint16_t& v, uint16_t n, uint16_t cost) {
    const uint32_t candidate = static_cast<uint32_t>(n) + cost;
    if (candidate < v) v = static_cast<uint16_t>(candidate);
  };
  // Rows run downwards and columns rightwards, so the left and upper neighbours read here have
  // already been relaxed in this sweep.
  for (uint32_t y = 0; y < height; ++y) {
    uint16_t* row = d.data() + static_cast<std::size_t>(y) * width;
    const uint16_t* up = y > 0 ? row - width : nullptr;
    for (uint32_t x = 0; x < width; ++x) {
      if (x > 0) relax(row[x], row[x - 1], 3);
      if (up) {
        relax(row[x], up[x], 3);
        if (x > 0) relax(row[x], up[x - 1], 4);
        if (x + 1 < width) relax(row[x], up[x + 1], 4);
      }
    }
  }
  // The mirrored sweep brings in distances from the right and below. Testing before the decrement
  // lets the unsigned counters reach 0 without wrapping.
  for (uint32_t y = height; y-- > 0;) {
    uint16_t* row = d.data() + static_cast<std::size_t>(y) * width;
    const uint16_t* down = y + 1 < height ? row + width : nullptr;
    for (uint32_t x = width; x-- > 0;) {
      if (x + 1 < width) relax(row[x], row[x + 1], 3);
      if (down) {
        relax(row[x], down[x], 3);
        if (x > 0) relax(row[x], down[x - 1], 4);
        if (x + 1 < width) relax(row[x], down[x + 1], 4);
      }
    }
  }
  return d;
}

namespace {

struct ChamferVariant {
  std::string label;
  int angle = 0;
  float scale = 1;
  // Edge positions in the variant's own pixel grid, thinned for the forward pass.
  std::vector<PixelPos> points;
  std::vector<uint16_t> distance;  // made when a candidate first needs it
  uint32_t tw = 0, th = 0;
  uint32_t total = 0;  // T, before thinning
  float weight = 0;
};

std::vector<ChamferVariant> make_variants(const std::vector<uint8_t>& tmpl, const SampleRect& s) {
  std::vector<ChamferVariant> variants;
  for (int angle : kStandardRotations)
    for (float scale : kStandardScales) {
      BinaryImage img = transform_template_mask(tmpl, s.sw, s.sh, angle, scale);
      ChamferVariant v;
      v.total = count_set(img);
      // Fewer than eight edge pixels are too little to compare, so the variant is left out; a
      // faint sample may leave none.
      if (v.total < 8) continue;
      // The step bounds the work per candidate: 839 pixels keep step 1, 840 give step 2 and 2100
      // give step 5.
      v.points = thinned_positions(img, true, v.total >= 840 ? v.total / 420 : 1);
      v.angle = angle;
      v.scale = scale;
      const float q = angle != 0 ? 0.96f : 1.0f;
      // Turned or resized variants count slightly less. At 60 degrees and scale 0.88 the weight is
      // 0.96 * (1 - 0.22 * 0.12), about 0.93; the unturned one at scale 1 has 1.
      v.weight = clampf(q * (1.0f - 0.22f * std::fabs(scale - 1.0f)), 0.0f, 1.0f);
      v.label = variant_label(angle, scale);
      v.tw = img.width;
      v.th = img.height;
      variants.push_back(std::move(v));
    }
  return variants;
}

// Adds the relative misses of both sides: a 20 x 10 variant against a 25 x 10 window gives 5 / 25
// + 0 = 0.2.
float relative_size_difference(const ChamferVariant& v, uint32_t w, uint32_t h) {
  auto rel = [](uint32_t a, uint32_t b) {
    const uint32_t diff = a > b ? a - b : b - a;
    const uint32_t top = std::max(a, b);
    return top == 0 ? 0.0f : static_cast<float>(diff) / static_cast<float>(top);
  };
  return rel(v.tw, w) + rel(v.th, h);
}

constexpr float kTwoWayEdgeFloor = 0.8f;

// FallBack means the edges could not be compared, so the caller decides on the candidate's earlier
// score; Reject means they were compared and disagreed, or that this earlier score was too low.
enum class Verdict { Keep, Reject, FallBack };
struct Outcome {
  Verdict verdict;
  float score = 0;
  bool verified = false;
};

uint32_t apart(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Whether `v` misses the window's sides by at most a pixel more than `closest` does.
bool within_a_pixel(const ChamferVariant& v, const ChamferVariant& closest, uint32_t w, uint32_t h) {
  return apart(v.tw, w) <= apart(closest.tw, w) + 1 && apart(v.th, h) <= apart(closest.th, h) + 1;
}

// A kept comparison beats a rejected one, which beats none; among kept ones the higher score.
bool better(const Outcome& a, const Outcome& b) {
  auto rank = [](const Outcome& o) { return o.verdict == Verdict::Keep ? 2 : o.verdict == Verdict::Reject ? 1 : 0; };
  if (rank(a) != rank(b)) return rank(a) > rank(b);
  return a.verdict == Verdict::Keep && a.score > b.score;
}

// The variant's distance map, made from the edge template on first use: a sample the size of the
// page would otherwise hold 24 page-sized maps at once.
const std::vector<uint16_t>& variant_distance(ChamferVariant& v, const std::vector<uint8_t>& tmpl, const SampleRect& s) {
  // An empty map marks one not made yet. The mask must be rebuilt with the same template, angle
  // and scale as in make_variants, because compare_edges indexes the map with the tw and th stored
  // there.
  if (v.distance.empty()) {
    BinaryImage img = transform_template_mask(tmpl, s.sw, s.sh, v.angle, v.scale);
    v.distance = build_chamfer_distance_transform(img.bits, img.width, img.height);
  }
  return v.distance;
}

// The edge comparison of one candidate against its closest variant.
Outcome compare_edges(const AutoCountRawCandidate& c, ChamferVariant& v, const std::vector<uint8_t>& tmpl,
                      const SampleRect& sample, const BinaryImage& edges, const std::vector<uint16_t>& page_distance,
                      float floor) {
  const uint32_t x = c.x, y = c.y, w = c.width, h = c.height;
  // The loops below index the page arrays without further checks, so a window reaching past the
  // image must leave here.
  if (w == 0 || h == 0 || x + w > edges.width || y + h > edges.height || v.points.empty()) return {Verdict::FallBack};
  // The tolerance in pixels is 11 percent of the smaller side, within 1.4 to 5.5. The maps count 3
  // per pixel, hence 3 * m: a 40-pixel side gives m = 4.4, norm 13.2 and cap 13.
  const float m = clampf(static_cast<float>(std::min(w, h)) * 0.11f, 1.4f, 5.5f);
  const uint32_t cap = round_u32(3.0f * m);
  const float norm = std::max(3.0f * m, 1.0f);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float ftw = static_cast<float>(std::max(v.tw, 1u)), fth = static_cast<float>(std::max(v.th, 1u));

  uint64_t forward_sum = 0;
  for (const PixelPos& p : v.points) {
    // Maps pixel centres from the variant's grid to the window's: column 19 of 20 in a window 22
    // wide gives 19.5 * 22 / 20 = 21.45, so column 21. The min guards the last column against
    // rounding.
    const uint32_t col = std::min(float_to_u32(std::floor((static_cast<float>(p.x) + 0.5f) * fw / ftw)), w - 1);
    const uint32_t row = std::min(float_to_u32(std::floor((static_cast<float>(p.y) + 0.5f) * fh / fth)), h - 1);
    // The cap keeps one stray point far from any edge from outweighing many good ones.
    forward_sum += std::min<uint32_t>(cap, page_distance[static_cast<std::size_t>(y + row) * edges.width + x + col]);
  }
  const float forward_mean = static_cast<float>(forward_sum) / static_cast<float>(v.points.size());
  const float forward = clampf(1.0f - forward_mean / norm, 0.0f, 1.0f);

  uint32_t e = 0;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* bits = edges.bits.data() + static_cast<std::size_t>(y + row) * edges.width + x;
    for (uint32_t col = 0; col < w; ++col) e += bits[col] != 0;
  }
  // A window with under a quarter of the variant's edge pixels, or under three, is not compared.
  // Testing this before variant_distance avoids building a map that would go unused.
  if (e < std::max(v.total / 4, 3u)) return {Verdict::FallBack};

  const std::vector<uint16_t>& distance = variant_distance(v, tmpl, sample);
  const uint32_t k = std::max(e / 420, 1u);
  uint32_t counter = 0, used = 0;
  uint64_t backward_sum = 0;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* bits = edges.bits.data() + static_cast<std::size_t>(y + row) * edges.width + x;
    for (uint32_t col = 0; col < w; ++col) {
      // The counter advances only on set pixels, since the left test short-circuits; with e =
      // 2100, k is 5 and every fifth edge pixel is used.
      if (!bits[col] || ++counter % k != 0) continue;
      const uint32_t vc = std::min(float_to_u32(std::floor((static_cast<float>(col) + 0.5f) * ftw / fw)), v.tw - 1);
      const uint32_t vr = std::min(float_to_u32(std::floor((static_cast<float>(row) + 0.5f) * fth / fh)), v.th - 1);
      backward_sum += std::min<uint32_t>(cap, distance[static_cast<std::size_t>(vr) * v.tw + vc]);
      ++used;
    }
  }
  if (used == 0) return {Verdict::FallBack};
  const float backward = clampf(1.0f - (static_cast<float>(backward_sum) / static_cast<float>(used)) / norm, 0.0f, 1.0f);

  const float density = static_cast<float>(e) / static_cast<float>(std::max(v.total, 1u));
  // Windows much busier than the sample lose score: a density of 2.45 gives 1 - 0.16 * 1 = 0.84,
  // and the factor never falls below 0.45.
  const float penalty = density <= 1.45f ? 1.0f : clampf(1.0f - 0.16f * (density - 1.45f), 0.45f, 1.0f);
  const float chamfer = clampf((0.68f * forward + 0.32f * backward) * penalty * v.weight, 0.0f, 1.0f);
  // On CAD line work the edge band around every stroke is wide enough that lettering, wall
  // junctions and other symbols agree with the sample well on average in one direction; a copy
  // agrees in both.
  if (chamfer < 0.34f || forward < kTwoWayEdgeFloor || backward < kTwoWayEdgeFloor) return {Verdict::Reject, 0, true};
  // The edge agreement weighs a little more than the earlier score: 0.70 with a chamfer of 0.88
  // gives 0.322 + 0.475, about 0.80.
  const float final_score = clampf(0.46f * c.score + 0.54f * chamfer, 0.0f, 1.0f);
  if (final_score < floor) return {Verdict::Reject, 0, true};
  return {Verdict::Keep, final_score, true};
}

}  // namespace

std::vector<AutoCountRawCandidate> verify_candidates_by_chamfer(const std::vector<AutoCountRawCandidate>& candidates,
                                                                const BinaryImage& edges, const SampleRect& sample,
                                                                float min_score) {
  const auto start = AutoCountClock::now();
  auto tmpl = copy_mask_region(edges.bits, edges.width, sample.x0, sample.y0, sample.sw, sample.sh);
  std::vector<ChamferVariant> variants = make_variants(tmpl, sample);
  // Without a usable variant nothing can be verified, so the candidates go back unchanged, scores
  // included.
  if (variants.empty()) {
    if (autocount_verbose_logs())
      autocount_log(stdout, "[AutoCount] chamfer:skip reason=no_template_edges input=%zu elapsed_ms=%lld",
                    candidates.size(), elapsed_ms(start));
    return candidates;
  }
  const auto distance_start = AutoCountClock::now();
  const std::vector<uint16_t> page_distance = build_chamfer_distance_transform(edges.bits, edges.width, edges.height);
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] chamfer:distance_done variants=%zu elapsed_ms=%lld", variants.size(),
                  elapsed_ms(distance_start));
  // Slightly below the requested minimum but held in a band: 0.70 gives 0.65, 0.40 gives 0.46 and
  // 0.90 gives 0.68.
  const float floor = clampf(min_score - 0.05f, 0.46f, 0.68f);

  std::vector<AutoCountRawCandidate> kept;
  std::size_t rejected = 0, verified = 0;
  for (const AutoCountRawCandidate& c : candidates) {
    const ChamferVariant* closest = &variants[0];
    float best = relative_size_difference(variants[0], c.width, c.height);
    for (const ChamferVariant& v : variants) {
      const float d = relative_size_difference(v, c.width, c.height);
      // The strict comparison keeps the earlier variant on a tie. The pointer stays valid because
      // `variants` no longer grows.
      if (d < best) {
        best = d;
        closest = &v;
      }
    }
    Outcome o;
    // No variant resembles the window's size, so edges are not compared. A score of 0.80 is kept
    // as 0.72 * 0.80 = 0.576, while one below 0.74 is dropped.
    if (best > 0.48f) {
      o = c.score >= 0.74f ? Outcome{Verdict::Keep, std::min(0.72f * c.score, 1.0f)} : Outcome{Verdict::Reject};
    } else {
      // The window's size does not tell a turn by 180 degrees from none: every variant within a
      // pixel of the closest one's size is compared and the best agreement counts.
      o = Outcome{Verdict::FallBack};
      for (ChamferVariant& v : variants) {
        if (!within_a_pixel(v, *closest, c.width, c.height)) continue;
        const Outcome tried = compare_edges(c, v, tmpl, sample, edges, page_distance, floor);
        if (better(tried, o)) o = tried;
      }
      // Not one of the tried variants could be compared. The bar is higher here and the discount
      // larger: 0.90 is kept as 0.558, and 0.83 is dropped.
      if (o.verdict == Verdict::FallBack)
        o = c.score >= 0.84f ? Outcome{Verdict::Keep, std::min(0.62f * c.score, 1.0f)} : Outcome{Verdict::Reject};
    }
    verified += o.verified;
    if (o.verdict == Verdict::Keep) {
      // Position and size stay as the detector gave them and input order is preserved; only the
      // score changes.
      kept.push_back(c);
      kept.back().score = o.score;
    } else {
      ++rejected;
    }
  }
  if (autocount_verbose_logs())
    autocount_log(stdout,
                  "[AutoCount] chamfer:complete input=%zu kept=%zu rejected=%zu verified=%zu variants=%zu "
                  "best_variant=%s elapsed_ms=%lld",
                  kept.size() + rejected, kept.size(), rejected, verified, variants.size(), variants[0].label.c_str(),
                  elapsed_ms(start));
  return kept;
}

}  // namespace kv
