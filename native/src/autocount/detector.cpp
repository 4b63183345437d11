/*
 * Finds where a boxed symbol recurs on a page. The page is reduced to luma, then turned into
 * several on/off masks: a few fixed thresholds, a local-mean mask and a Sobel edge mask. Each mask
 * is scanned with a deliberately low score floor and the candidates go into one list. That list is
 * re-scored against the edge mask with the caller's own minimum score, and then grouped into
 * results. Working data is passed by value or reference between the steps, so the order inside
 * detect_candidates_from_luma is what holds them together.
 */
#include "autocount/detector.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "autocount/chamfer.h"
#include "autocount/grouping.h"
#include "autocount/image_ops.h"
#include "autocount/template_variants.h"
#include "autocount/verbose_log.h"
#include "autocount/window_scan.h"

namespace kv {

LumaImage luma_of(const RgbaView& rgba) {
  LumaImage out;
  out.width = rgba.width;
  out.height = rgba.height;
  // Filling with white first means pixels missing from a short block read as blank paper, not as
  // ink.
  out.pixels.assign(static_cast<std::size_t>(rgba.width) * rgba.height, 255);
  for (uint32_t y = 0; y < rgba.height; ++y) {
    uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y) * rgba.width;
    for (uint32_t x = 0; x < rgba.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * rgba.stride + static_cast<std::size_t>(x) * 4;
      // Only the three colour bytes are read, so a last pixel whose alpha byte is cut off still
      // counts.
      if (i + 2 >= rgba.size) break;  // the rest of this row lies past the block too
      const uint8_t* p = rgba.data + i;
      // The weights add up to 256, so the shift keeps the full range: white gives 255 * 256 >> 8 =
      // 255.
      row[x] = static_cast<uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
    }
  }
  return out;
}

LumaImage rgba_to_luma(const RgbaView& rgba) {
  const auto start = AutoCountClock::now();
  LumaImage out = luma_of(rgba);
  if (autocount_verbose_logs()) autocount_log(stdout, "[AutoCount] match:luma_done elapsed_ms=%lld", elapsed_ms(start));
  return out;
}

// Scales the box from input zoom to scan zoom and clips it to the page. With input_zoom 3 and
// scan_zoom 1, x = 300 and width = 60 become x0 = 100 and sw = 20. Width and height must not be 0,
// or the `- 1` wraps around; the detector checks this before calling.
AppResult<SampleRect> map_sample_rect(const AutoCountRequest& r, uint32_t width, uint32_t height) {
  const float f = r.scan_zoom / r.input_zoom;
  SampleRect s;
  s.x0 = std::min(round_u32(r.x * f), width - 1);
  s.y0 = std::min(round_u32(r.y * f), height - 1);
  s.sw = std::min(std::max(round_u32(r.width * f), 1u), width - s.x0);
  s.sh = std::min(std::max(round_u32(r.height * f), 1u), height - s.y0);
  // Checked after clipping, so a large box that mostly hangs off the page is refused as well. A
  // side of 6 pixels is the smallest accepted.
  if (s.sw <= 5 || s.sh <= 5) return unexpected(AppError::validation("Sample box is too small for auto count matching"));
  return s;
}

// The first entry matters most, as the detector scans only that threshold at all scales. Later
// levels join only if they lie at least 9 from those already planned, which saves near-identical
// scans. Mean 240, sample Otsu 180 and page Otsu 150 give 210, then 252 clamped to 235; 212 is
// dropped as too close to 210, and 182 is kept.
std::vector<uint8_t> threshold_plan(float sample_mean, uint8_t sample_otsu, uint8_t page_otsu) {
  auto clamp_byte = [](uint32_t v, uint32_t lo, uint32_t hi) { return static_cast<uint8_t>(std::clamp(v, lo, hi)); };
  auto saturating = [](uint32_t a, uint32_t b) { return std::min(a + b, 255u); };
  auto differs = [](uint8_t a, uint8_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) >= 9; };
  const uint8_t t0 = sample_mean > 235.0f ? 210 : static_cast<uint8_t>(clampf(sample_mean * 0.88f, 80.0f, 220.0f));
  std::vector<uint8_t> plan = {t0};
  const uint8_t t1 = clamp_byte(saturating(t0, 42), 90, 235);
  if (differs(t1, t0)) plan.push_back(t1);
  for (uint8_t otsu : {sample_otsu, page_otsu}) {
    const uint8_t t = clamp_byte(saturating(otsu, 32), 60, 235);
    if (std::all_of(plan.begin(), plan.end(), [&](uint8_t p) { return differs(t, p); })) plan.push_back(t);
  }
  return plan;
}

// Lies between 0.44 and 0.56, so a request for 0.62 still scans at 0.56. Weaker candidates thus
// survive until the chamfer re-scoring, which applies the requested score.
float generation_floor(float min_score) { return std::min(clampf(min_score, 0.44f, 0.98f), 0.56f); }

// The outermost pixels stay 0 because they lack neighbours, and an image under 3 pixels on a side
// gives an empty mask. The kernel weighs one side by 4 in total, so a straight vertical step of 18
// grey levels just reaches 72.
BinaryImage sobel_edge_mask(const LumaImage& luma) {
  const uint32_t w = luma.width, h = luma.height;
  BinaryImage out{std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 0), w, h};
  for (uint32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* up = luma.pixels.data() + static_cast<std::size_t>(y - 1) * w;
    const uint8_t* mid = up + w;
    const uint8_t* down = mid + w;
    uint8_t* dst = out.bits.data() + static_cast<std::size_t>(y) * w;
    for (uint32_t x = 1; x + 1 < w; ++x) {
      const int gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
      const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
      dst[x] = std::abs(gx) + std::abs(gy) >= 72;
    }
  }
  return out;
}

// Marks pixels clearly darker than their surroundings, using a summed-area table so that the cost
// per pixel does not grow with the radius.
BinaryImage adaptive_mask(const LumaImage& luma, uint32_t radius) {
  const uint32_t w = luma.width, h = luma.height;
  const std::size_t stride = static_cast<std::size_t>(w) + 1;
  // The extra row and column of zeros let windows touching the top or left edge use the same
  // four-corner formula.
  std::vector<uint64_t> sums(stride * (static_cast<std::size_t>(h) + 1), 0);
  for (uint32_t y = 0; y < h; ++y) {
    uint64_t row = 0;
    for (uint32_t x = 0; x < w; ++x) {
      row += luma.pixels[static_cast<std::size_t>(y) * w + x];
      sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
    }
  }
  BinaryImage out{std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 0), w, h};
  for (uint32_t y = 0; y < h; ++y) {
    // Bounds are half-open and clipped to the image, so the mean is taken over the pixels really
    // present and the divisor is at least 1.
    const uint32_t top = y > radius ? y - radius : 0, bottom = std::min(y + radius, h - 1) + 1;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = luma.pixels[static_cast<std::size_t>(y) * w + x];
      // Very light pixels are not ink, whatever their surroundings.
      if (p > 232) continue;
      const uint32_t left = x > radius ? x - radius : 0, right = std::min(x + radius, w - 1) + 1;
      const uint64_t sum = sums[bottom * stride + right] - sums[bottom * stride + left] - sums[top * stride + right] +
                           sums[top * stride + left];
      const uint64_t mean = sum / (static_cast<uint64_t>(bottom - top) * (right - left));
      // The comparison is strict: a pixel of 100 needs a mean of at least 123.
      out.bits[static_cast<std::size_t>(y) * w + x] = p + 22 < mean;
    }
  }
  return out;
}

namespace {

BinaryImage threshold_mask(const LumaImage& luma, uint8_t t) {
  BinaryImage out{std::vector<uint8_t>(luma.pixels.size()), luma.width, luma.height};
  for (std::size_t i = 0; i < luma.pixels.size(); ++i) out.bits[i] = luma.pixels[i] < t;
  return out;
}

// The analysis sample: the sample itself, or a Lanczos-3 reduction to about 4096 pixels.
struct AnalysisSample {
  std::vector<uint8_t> pixels;
  uint32_t width, height;
  bool resized;
};

// Both sides shrink by the same factor: 128x128 has 16384 pixels, so the factor is 0.5 and the
// result 64x64. The clamp keeps a very thin sample at least 1 pixel wide.
AnalysisSample analysis_sample(std::vector<uint8_t> sample, uint32_t sw, uint32_t sh) {
  const uint64_t area = static_cast<uint64_t>(sw) * sh;
  if (area <= 4096) return {std::move(sample), sw, sh, false};
  const float s = std::sqrt(4096.0f / static_cast<float>(area));
  const uint32_t w = std::clamp(round_u32(s * static_cast<float>(sw)), 1u, sw);
  const uint32_t h = std::clamp(round_u32(s * static_cast<float>(sh)), 1u, sh);
  return {lanczos3_resize(sample.data(), sw, sh, w, h), w, h, true};
}

}  // namespace

AppResult<std::vector<AutoCountCandidateResult>> detect_candidates_from_luma(const LumaImage& luma,
                                                                             const AutoCountRequest& request) {
  const auto start = AutoCountClock::now();
  const uint32_t W = luma.width, H = luma.height;
  // Must come before map_sample_rect, which subtracts 1 from both sizes.
  if (W == 0 || H == 0) return unexpected(AppError::validation("Rendered page is empty"));
  auto mapped = map_sample_rect(request, W, H);
  if (!mapped) return unexpected(mapped.error());
  const SampleRect s = *mapped;
  if (autocount_verbose_logs())
    autocount_log(stdout,
                  "[AutoCount] match:start image=%ux%u sample_px=(%u, %u, %ux%u) input_zoom=%.2f scan_zoom=%.2f "
                  "min_score=%.2f",
                  W, H, s.x0, s.y0, s.sw, s.sh, static_cast<double>(request.input_zoom),
                  static_cast<double>(request.scan_zoom), static_cast<double>(request.min_score));
  if (s.x0 + s.sw > W || s.y0 + s.sh > H)
    return unexpected(AppError::internal("Auto count sample region is outside the grayscale image"));

  std::vector<uint8_t> sample = copy_mask_region(luma.pixels, W, s.x0, s.y0, s.sw, s.sh);
  uint64_t sum = 0;
  for (uint8_t p : sample) sum += p;
  // Taken from the full-size sample, before the next step moves the pixels away.
  const float mean = sample.empty() ? 255.0f : static_cast<float>(sum) / static_cast<float>(sample.size());
  const AnalysisSample analysis = analysis_sample(std::move(sample), s.sw, s.sh);
  if (analysis.pixels.size() < static_cast<std::size_t>(analysis.width) * analysis.height)
    return unexpected(AppError::internal("Failed to create sample analysis image"));

  const uint8_t sample_otsu = otsu_level(analysis.pixels.data(), analysis.pixels.size());
  const auto page_otsu_start = AutoCountClock::now();
  const uint8_t page_otsu = otsu_level(luma.pixels.data(), luma.pixels.size());
  const std::vector<uint8_t> plan = threshold_plan(mean, sample_otsu, page_otsu);
  const float floor = generation_floor(request.min_score);
  // The variant count in this line is worked out by hand: 24 for the first threshold (8 rotations
  // by 3 scales), 8 for each other threshold, 8 for the adaptive mask and 1 for the edges. It must
  // follow any change to the scans below.
  if (autocount_verbose_logs())
    autocount_log(stdout,
                  "[AutoCount] match:mask_plan sample_mean=%.1f sample_otsu=%u page_otsu=%u analysis_sample=%ux%u "
                  "resized=%s variants=%zu generation_floor=%.2f elapsed_ms=%lld",
                  static_cast<double>(mean), sample_otsu, page_otsu, analysis.width, analysis.height,
                  analysis.resized ? "true" : "false", 8 * plan.size() + 25, static_cast<double>(floor),
                  elapsed_ms(page_otsu_start));

  const std::vector<int> all_rotations(kStandardRotations.begin(), kStandardRotations.end());
  const std::vector<float> all_scales(kStandardScales.begin(), kStandardScales.end());
  std::vector<AutoCountRawCandidate> candidates;
  std::size_t valid_masks = 0;
  // Candidates are kept even from a mask that does not count as valid; the count only decides
  // whether the sample is rejected below.
  auto scan = [&](AutoCountMask mask) {
    MaskScanResult r = scan_mask_candidates(mask, s, floor);
    if (r.max_on_total > 7) ++valid_masks;
    candidates.insert(candidates.end(), r.candidates.begin(), r.candidates.end());
  };

  // Held in a variable because its mask is needed again for verification after the scans.
  AutoCountMask edges{"edge:sobel", sobel_edge_mask(luma), 0.86f, {0}, {1.0f}};
  for (std::size_t i = 0; i < plan.size(); ++i)
    scan({"threshold:" + std::to_string(plan[i]), threshold_mask(luma, plan[i]), 1.0f, all_rotations,
          i == 0 ? all_scales : std::vector<float>{1.0f}});
  // Half the sample's shorter side, within 6 to 24: a 20x30 sample gives 10.
  const uint32_t radius = std::clamp(std::min(s.sw, s.sh) / 2, 6u, 24u);
  scan({"adaptive:r" + std::to_string(radius), adaptive_mask(luma, radius), 0.92f, all_rotations, {1.0f}});
  MaskScanResult edge_scan = scan_mask_candidates(edges, s, floor);
  if (edge_scan.max_on_total > 7) ++valid_masks;
  candidates.insert(candidates.end(), edge_scan.candidates.begin(), edge_scan.candidates.end());

  // An error tells an unusable sample apart from a usable one without matches, which yields an
  // empty list.
  if (valid_masks == 0) {
    if (autocount_verbose_logs())
      autocount_log(stderr, "[AutoCount] match:sample_rejected reason=too_few_dark_pixels max_dark_pixels=0");
    return unexpected(AppError::validation("Sample does not contain enough dark symbol pixels"));
  }
  // Here the requested score replaces the lower scan floor.
  auto verified = verify_candidates_by_chamfer(candidates, edges.mask, s, request.min_score);
  auto results = group_candidates(std::move(verified), request.min_score, request.input_zoom, request.scan_zoom);
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] scan:kept_candidates=%zu valid_masks=%zu total_elapsed_ms=%lld", results.size(),
                  valid_masks, elapsed_ms(start));
  return results;
}

AppResult<std::vector<AutoCountCandidateResult>> detect_candidates_from_pixmap(const RgbaView& rgba,
                                                                               const AutoCountRequest& request) {
  return detect_candidates_from_luma(rgba_to_luma(rgba), request);
}

}  // namespace kv
