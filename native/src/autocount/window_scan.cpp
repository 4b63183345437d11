#include "autocount/window_scan.h"

#include <algorithm>
#include <cstdlib>

#include "autocount/template_variants.h"
#include "autocount/verbose_log.h"

namespace kv {

MaskIntegral::MaskIntegral(const BinaryImage& image) : width_(image.width) {
  const std::size_t stride = static_cast<std::size_t>(image.width) + 1;
  sums_.assign(stride * (static_cast<std::size_t>(image.height) + 1), 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    uint32_t row = 0;
    const uint8_t* bits = image.bits.data() + static_cast<std::size_t>(y) * image.width;
    uint32_t* above = sums_.data() + static_cast<std::size_t>(y) * stride;
    uint32_t* here = above + stride;
    for (uint32_t x = 0; x < image.width; ++x) {
      row += bits[x] != 0;
      here[x + 1] = above[x + 1] + row;
    }
  }
}

uint32_t grid_step(uint32_t tw, uint32_t th) { return std::clamp(std::min(tw, th) / 3, 4u, 12u); }

std::array<int, 5> refinement_offsets(uint32_t step) {
  const int a = static_cast<int>(step / 2), b = step > 7 ? static_cast<int>(step / 4) : 1;
  return {-a, -b, 0, b, a};
}

CountBounds count_bounds(uint32_t on_total) {
  const float s = static_cast<float>(on_total);
  return {std::max(float_to_u32(std::floor(s * 0.32f)), 1u), std::max(float_to_u32(std::ceil(s * 3.05f)), 1u)};
}

float coarse_score(uint32_t k, uint32_t on_total) {
  const uint32_t diff = k > on_total ? k - on_total : on_total - k;
  return 1.0f - static_cast<float>(diff) / static_cast<float>(std::max(k, on_total));
}

CellCounts cell_counts(const MaskIntegral& integral, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // Nine lookups: the quarters share their corners.
  const uint32_t xs[3] = {x, x + w / 2, x + w}, ys[3] = {y, y + h / 2, y + h};
  uint32_t p[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p[r][c] = integral.before(xs[c], ys[r]);
  CellCounts out{};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) out[r * 2 + c] = p[r + 1][c + 1] - p[r + 1][c] - p[r][c + 1] + p[r][c];
  return out;
}

float layout_similarity(const CellCounts& a, const CellCounts& b) {
  uint32_t diff = 0, top = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    top += std::max(a[i], b[i]);
  }
  return top == 0 ? 1.0f : 1.0f - static_cast<float>(diff) / static_cast<float>(top);
}

namespace {

struct Profile {
  std::vector<PixelPos> on, off;
  uint32_t on_total = 0, off_total = 0;  // S and R, before thinning
};

struct Variant {
  std::string label;
  Profile profile;
  uint32_t tw = 0, th = 0;
  uint32_t step = 0;  // of its grid
  float weight = 0;
  CellCounts cells{};
  std::vector<PixelPos> probes;  // a few dozen of its on points, for ranking grid windows
};

std::vector<Variant> make_variants(const AutoCountMask& mask, const std::vector<uint8_t>& tmpl, const SampleRect& s) {
  std::vector<Variant> variants;
  for (int angle : mask.rotations) {
    for (float scale : mask.scales) {
      BinaryImage img = transform_template_mask(tmpl, s.sw, s.sh, angle, scale);
      Variant v;
      v.profile.on_total = count_set(img);
      v.profile.off_total = static_cast<uint32_t>(img.bits.size()) - v.profile.on_total;
      if (v.profile.on_total <= 7) continue;
      const uint32_t k_on = v.profile.on_total >= 520 ? v.profile.on_total / 260 : 1;
      const uint32_t k_off = v.profile.off_total > 439 ? v.profile.off_total / 220 : 1;
      v.profile.on = thinned_positions(img, true, k_on);
      v.profile.off = thinned_positions(img, false, k_off);
      const float q = angle != 0 ? 0.94f : 1.0f;
      v.weight = clampf(q * (mask.weight * (1.0f - 0.28f * std::fabs(scale - 1.0f))), 0.0f, 1.0f);
      v.label = variant_label(angle, scale);
      v.tw = img.width;
      v.th = img.height;
      // A turn makes the window larger but not the symbol: a grid as coarse as the turned window
      // would miss a copy by a third of its narrow side and rank it below any run of wall.
      const BinaryImage unturned = turned_size(s.sw, s.sh, 0, scale);
      v.step = grid_step(unturned.width, unturned.height);
      v.cells = cell_counts(MaskIntegral(img), 0, 0, img.width, img.height);
      v.probes = thinned_positions(img, true, std::max(v.profile.on_total / 48, 1u));
      variants.push_back(std::move(v));
    }
  }
  return variants;
}

struct Window {
  uint32_t x, y;
  float score;
};

struct ScanContext {
  const AutoCountMask& mask;
  const MaskIntegral& integral;
  float floor;
  std::size_t raw_cap, kept_cap;
};

// The share of the variant's probes with a mask pixel within `reach` (either way, both axes) of
// where they fall in the window at (x, y): a copy lies within half a grid step of some grid
// position, so every probe of a copy has one, while lettering and wall windows of the same ink
// count leave many of them bare.
float probes_near_ink(const MaskIntegral& integral, const BinaryImage& m, const Variant& v, uint32_t x, uint32_t y,
                      uint32_t reach) {
  uint32_t near = 0;
  for (const PixelPos& p : v.probes) {
    const uint32_t px = x + p.x, py = y + p.y;
    const uint32_t x0 = px > reach ? px - reach : 0, y0 = py > reach ? py - reach : 0;
    const uint32_t x1 = std::min(px + reach + 1, m.width), y1 = std::min(py + reach + 1, m.height);
    near += integral.count(x0, y0, x1 - x0, y1 - y0) != 0;
  }
  return v.probes.empty() ? 1.0f : static_cast<float>(near) / static_cast<float>(v.probes.size());
}

// Grid scan, sort and thinning of one variant: the kept windows.
std::vector<Window> coarse_windows(const ScanContext& ctx, const Variant& v, uint32_t step, uint32_t low,
                                   uint32_t high, std::size_t& recorded) {
  const BinaryImage& m = ctx.mask.mask;
  const uint32_t s = v.profile.on_total;
  std::vector<Window> windows;
  for (uint32_t y = 0; y + v.th <= m.height; y += step)
    for (uint32_t x = 0; x + v.tw <= m.width; x += step) {
      const uint32_t k = ctx.integral.count(x, y, v.tw, v.th);
      if (k < low || k > high) continue;
      const float score = coarse_score(k, s);
      // The count alone ranks every stretch of double wall with the sample's ink alike, and only
      // the first windows survive the caps; where that ink lies in the window ranks them too.
      if (score >= 0.3f)
        windows.push_back({x, y, score * layout_similarity(cell_counts(ctx.integral, x, y, v.tw, v.th), v.cells)});
    }
  recorded = windows.size();
  auto by_score = [](const Window& a, const Window& b) { return a.score > b.score; };
  std::stable_sort(windows.begin(), windows.end(), by_score);
  if (windows.size() > ctx.raw_cap) windows.resize(ctx.raw_cap);
  // Then whether the variant's strokes have ink near them re-ranks the windows kept.
  for (Window& w : windows) w.score *= probes_near_ink(ctx.integral, m, v, w.x, w.y, (step + 1) / 2);
  std::stable_sort(windows.begin(), windows.end(), by_score);

  const float near_x = std::max(static_cast<float>(v.tw) * 0.25f, static_cast<float>(step));
  const float near_y = std::max(static_cast<float>(v.th) * 0.25f, static_cast<float>(step));
  std::vector<Window> kept;
  for (const Window& w : windows) {
    if (kept.size() >= ctx.kept_cap) break;
    bool near = false;
    for (const Window& k : kept) {
      const float dx = std::fabs(static_cast<float>(w.x) - static_cast<float>(k.x));
      const float dy = std::fabs(static_cast<float>(w.y) - static_cast<float>(k.y));
      if (dx < near_x && dy < near_y) {
        near = true;
        break;
      }
    }
    if (!near) kept.push_back(w);
  }
  return kept;
}

// The weighted score of the variant at (x, y), or a negative value when the position gives up.
// `hit_out` receives the share of on points on mask pixels where the position got that far.
float refined_score(const ScanContext& ctx, const Variant& v, uint32_t x, uint32_t y, uint32_t low, uint32_t high,
                    float* hit_out = nullptr) {
  const BinaryImage& m = ctx.mask.mask;
  const Profile& p = v.profile;
  const uint32_t k = ctx.integral.count(x, y, v.tw, v.th);
  if (k < low || k > high) return -1;
  const float coarse = coarse_score(k, p.on_total);
  if (coarse + 0.24f < ctx.floor) return -1;
  const uint8_t* origin = m.bits.data() + static_cast<std::size_t>(y) * m.width + x;
  uint32_t hits = 0;
  for (const PixelPos& q : p.on) hits += origin[static_cast<std::size_t>(q.y) * m.width + q.x] != 0;
  const float hit = static_cast<float>(hits) / static_cast<float>(p.on.size());
  if (hit_out) *hit_out = hit;
  if (hit + 0.12f < ctx.floor) return -1;
  const float precision = clampf(hit * static_cast<float>(p.on_total) / static_cast<float>(std::max(k, 1u)), 0.0f, 1.0f);
  const float f = hit + precision > 1.1920929e-7f ? 2.0f * hit * precision / (hit + precision) : 0.0f;
  if (f + 0.12f < ctx.floor) return -1;
  float off = 0.82f;
  if (!p.off.empty()) {
    uint32_t wrong = 0;
    for (const PixelPos& q : p.off) wrong += origin[static_cast<std::size_t>(q.y) * m.width + q.x] != 0;
    off = 1.0f - static_cast<float>(wrong) / static_cast<float>(p.off.size());
  }
  const float w_off = p.off_total > p.on_total ? 0.22f : 0.12f;
  const float score = clampf((0.82f - w_off) * f + w_off * off + 0.18f * coarse, 0.0f, 1.0f);
  if (score < ctx.floor) return -1;
  return clampf(v.weight * score, 0.0f, 1.0f);
}

uint32_t clamp_offset(uint32_t base, int delta, uint32_t limit) {
  const long long v = static_cast<long long>(base) + delta;
  return static_cast<uint32_t>(std::clamp<long long>(v, 0, limit));
}

}  // namespace

MaskScanResult scan_mask_candidates(const AutoCountMask& mask, const SampleRect& sample, float generation_floor) {
  const auto start = AutoCountClock::now();
  const BinaryImage& m = mask.mask;
  auto tmpl = copy_mask_region(m.bits, m.width, sample.x0, sample.y0, sample.sw, sample.sh);
  const std::vector<Variant> variants = make_variants(mask, tmpl, sample);
  MaskScanResult result;
  if (variants.empty()) {
    if (autocount_verbose_logs())
      autocount_log(stdout, "[AutoCount] mask:skip label=%s reason=too_few_sample_pixels dark_pixels=0 elapsed_ms=%lld",
                    mask.label.c_str(), elapsed_ms(start));
    return result;
  }
  for (const Variant& v : variants) result.max_on_total = std::max(result.max_on_total, v.profile.on_total);

  const auto integral_start = AutoCountClock::now();
  const MaskIntegral integral(m);
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] mask:integral_done label=%s variants=%zu max_dark_pixels=%u elapsed_ms=%lld",
                  mask.label.c_str(), variants.size(), result.max_on_total, elapsed_ms(integral_start));

  const bool single = variants.size() == 1;
  // A CAD sheet holds hundreds of windows with about a symbol's ink (lettering, wall junctions,
  // other symbols), among which the coarse count ranks a copy lying a little off the grid: sixty
  // kept windows a variant lost turned copies that a hundred and eighty keep.
  const ScanContext ctx{mask, integral, generation_floor, single ? 3500u : 875u, single ? 360u : 180u};
  for (const Variant& v : variants) {
    if (v.tw > m.width || v.th > m.height) continue;
    const auto variant_start = AutoCountClock::now();
    const uint32_t step = v.step;
    if (autocount_verbose_logs()) {
      const uint32_t cols = (m.width - v.tw) / step + 1, rows = (m.height - v.th) / step + 1;
      autocount_log(stdout,
                    "[AutoCount] scan:variant_grid label=%s variant=%s size=%ux%u step=%u positions=%ux%u=%llu "
                    "low_score_floor=%.2f",
                    mask.label.c_str(), v.label.c_str(), v.tw, v.th, step, cols, rows,
                    static_cast<unsigned long long>(cols) * rows, static_cast<double>(generation_floor));
    }
    const auto [low, high] = count_bounds(v.profile.on_total);
    std::size_t recorded = 0;
    const std::vector<Window> kept = coarse_windows(ctx, v, step, low, high, recorded);
    if (autocount_verbose_logs())
      autocount_log(stdout, "[AutoCount] scan:variant_candidates label=%s variant=%s raw=%zu kept=%zu elapsed_ms=%lld",
                    mask.label.c_str(), v.label.c_str(), recorded, kept.size(), elapsed_ms(variant_start));

    const auto refine_start = AutoCountClock::now();
    const std::array<int, 5> offsets = refinement_offsets(step);
    std::size_t refined = 0;
    if (!v.profile.on.empty()) {
      for (const Window& w : kept) {
        float best = -1, best_hit = -1;
        uint32_t best_x = 0, best_y = 0, hit_x = 0, hit_y = 0;
        for (int dy : offsets)
          for (int dx : offsets) {
            const uint32_t x = clamp_offset(w.x, dx, m.width - v.tw), y = clamp_offset(w.y, dy, m.height - v.th);
            float hit = -1;
            const float score = refined_score(ctx, v, x, y, low, high, &hit);
            if (score >= 0 && score > best) {
              best = score;
              best_x = x;
              best_y = y;
            }
            if (hit > best_hit) {
              best_hit = hit;
              hit_x = x;
              hit_y = y;
            }
          }
        // The shifts leave up to a quarter step between a copy and the nearest position tried,
        // which a hairline one pixel wide does not survive: the pixels around the best position
        // are tried too, or, when none passed, around the one with most on points on the mask if
        // it holds at least half the share the hit test asks for.
        if (best >= 0 || 2.0f * best_hit + 0.12f >= ctx.floor) {
          const uint32_t cx = best >= 0 ? best_x : hit_x, cy = best >= 0 ? best_y : hit_y;
          for (int dy : {-1, 0, 1})
            for (int dx : {-1, 0, 1}) {
              if (dx == 0 && dy == 0) continue;
              const uint32_t x = clamp_offset(cx, dx, m.width - v.tw), y = clamp_offset(cy, dy, m.height - v.th);
              const float score = refined_score(ctx, v, x, y, low, high);
              if (score >= 0 && score > best) {
                best = score;
                best_x = x;
                best_y = y;
              }
            }
        }
        if (best >= 0) {
          result.candidates.push_back({best_x, best_y, v.tw, v.th, best});
          ++refined;
        }
      }
    }
    if (autocount_verbose_logs())
      autocount_log(stdout, "[AutoCount] scan:variant_refined label=%s variant=%s count=%zu elapsed_ms=%lld",
                    mask.label.c_str(), v.label.c_str(), refined, elapsed_ms(refine_start));
  }
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] scan:mask_done label=%s raw=%zu total_mask_elapsed_ms=%lld", mask.label.c_str(),
                  result.candidates.size(), elapsed_ms(start));
  return result;
}

}  // namespace kv
