#include <gtest/gtest.h>

#include <algorithm>

#include "autocount/chamfer.h"
#include "autocount/detector.h"
#include "autocount/grouping.h"
#include "autocount/image_ops.h"
#include "autocount/template_variants.h"
#include "autocount/window_scan.h"

namespace kv {
namespace {

TEST(AutoCountVariants, RotatedAndScaledSizes) {
  struct Case {
    uint32_t w, h;
    int angle;
    float scale;
    uint32_t tw, th;
  } cases[] = {
      {20, 20, 0, 1.0f, 20, 20},  {20, 20, 0, 0.88f, 18, 18}, {20, 20, 0, 1.14f, 23, 23},
      {30, 10, 60, 1.0f, 24, 31},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> tmpl(static_cast<std::size_t>(c.w) * c.h, 1);
    BinaryImage out = transform_template_mask(tmpl, c.w, c.h, c.angle, c.scale);
    EXPECT_EQ(out.width, c.tw) << c.w << "x" << c.h << " rot" << c.angle << " scale" << c.scale;
    EXPECT_EQ(out.height, c.th) << c.w << "x" << c.h << " rot" << c.angle << " scale" << c.scale;
  }
  // In 32-bit arithmetic a half or quarter turn may come out a pixel larger than the exact sides.
  std::vector<uint8_t> bar(30 * 10, 1);
  for (int angle : {90, 180, 270}) {
    BinaryImage turned = transform_template_mask(bar, 30, 10, angle, 1.0f);
    const bool quarter = angle != 180;
    EXPECT_LE(turned.width - (quarter ? 10u : 30u), 1u) << angle;
    EXPECT_LE(turned.height - (quarter ? 30u : 10u), 1u) << angle;
  }
  BinaryImage row{{1, 1, 0, 1, 1, 1, 0}, 7, 1};
  EXPECT_EQ(count_set(row), 5u);
  auto every_second = thinned_positions(row, true, 2);  // the 1st, 3rd and 5th set pixels
  ASSERT_EQ(every_second.size(), 3u);
  EXPECT_EQ(every_second[1].x, 3u);
  EXPECT_EQ(every_second[2].x, 5u);
  EXPECT_EQ(thinned_positions(row, false, 1).size(), 2u);
}

TEST(AutoCountMasks, ThresholdPlanAndGenerationFloor) {
  struct Case {
    float mean;
    uint8_t sample_otsu, page_otsu;
    std::vector<uint8_t> plan;
  } cases[] = {
      {240, 200, 200, {210, 235}},    // 252 clamped; both Otsu levels give 232, within 9 of 235
      {100, 60, 150, {88, 130, 182}}, // 92 is within 9 of 88
      {50, 100, 100, {80, 122, 132}},
      {235, 230, 10, {206, 235, 60}},  // 235 is not above 235; 230 + 32 saturates, then clamps
  };
  for (const auto& c : cases) EXPECT_EQ(threshold_plan(c.mean, c.sample_otsu, c.page_otsu), c.plan) << c.mean;
  struct Floor {
    float min_score, floor;
  } floors[] = {{0.3f, 0.44f}, {0.5f, 0.5f}, {0.62f, 0.56f}, {0.7f, 0.56f}};
  for (const auto& f : floors) EXPECT_FLOAT_EQ(generation_floor(f.min_score), f.floor) << f.min_score;
}

TEST(AutoCountMasks, SampleMappingIntoTheImage) {
  struct Case {
    float x, y, w, h;
    bool ok;
    SampleRect rect;
  } cases[] = {
      {30, 30, 18, 18, true, {10, 10, 6, 6}},
      {30, 30, 15, 18, false, {}},
      {-60, 0, 60, 30, true, {0, 0, 20, 10}},  // starts left of the page: x0 is 0
      {0, 0, 60, 15, false, {}},
      {270, 0, 120, 30, true, {90, 0, 10, 10}},  // cut at the right edge
  };
  for (const auto& c : cases) {
    AutoCountRequest r{c.x, c.y, c.w, c.h, 3.0f, 1.0f, 0.62f};
    auto s = map_sample_rect(r, 100, 50);
    ASSERT_EQ(s.has_value(), c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    if (!c.ok) {
      EXPECT_EQ(s.error().message(), "Validation error: Sample box is too small for auto count matching");
      continue;
    }
    EXPECT_EQ(s->x0, c.rect.x0);
    EXPECT_EQ(s->y0, c.rect.y0);
    EXPECT_EQ(s->sw, c.rect.sw);
    EXPECT_EQ(s->sh, c.rect.sh);
  }
}

TEST(AutoCountMasks, LumaEdgesAndAdaptiveMask) {
  // Red, green, blue, white, black; the last row is cut short of its last pixel.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                               255, 255, 255, 255, 0, 0, 0, 255};
  LumaImage luma = rgba_to_luma({rgba.data(), rgba.size(), 3, 2, 12});
  EXPECT_EQ(luma.pixels, (std::vector<uint8_t>{76, 149, 28, 255, 0, 255}));

  LumaImage page{std::vector<uint8_t>(40 * 40, 255), 40, 40};
  for (uint32_t y = 5; y < 35; ++y)
    for (uint32_t x = 5; x < 35; ++x) page.pixels[y * 40 + x] = 0;
  BinaryImage edges = sobel_edge_mask(page);
  EXPECT_EQ(edges.bits[20 * 40 + 5], 1);   // on the square's left side
  EXPECT_EQ(edges.bits[20 * 40 + 20], 0);  // inside
  EXPECT_EQ(edges.bits[0], 0);             // border pixels stay 0
  BinaryImage adaptive = adaptive_mask(page, 6);
  EXPECT_EQ(adaptive.bits[5 * 40 + 5], 1);    // dark against a mostly white neighbourhood
  EXPECT_EQ(adaptive.bits[20 * 40 + 20], 0);  // all dark around: 0 + 22 is not below the mean 0
  EXPECT_EQ(adaptive.bits[0], 0);
}

TEST(AutoCountImageOps, OtsuAndLanczos) {
  std::vector<uint8_t> two_levels(100, 40);
  std::fill(two_levels.begin() + 50, two_levels.end(), 200);
  const uint8_t level = otsu_level(two_levels.data(), two_levels.size());
  EXPECT_GE(level, 40);
  EXPECT_LT(level, 200);
  std::vector<uint8_t> flat(100 * 100, 77);
  auto small = lanczos3_resize(flat.data(), 100, 100, 64, 64);
  ASSERT_EQ(small.size(), 64u * 64u);
  for (uint8_t p : small) ASSERT_EQ(p, 77);
}

// A 12 x 12 "F" of edge pixels: no turn of it looks like another.
std::vector<uint8_t> letter_f() {
  std::vector<uint8_t> f(12 * 12, 0);
  for (uint32_t i = 0; i < 12; ++i) f[i * 12] = f[i] = 1;
  for (uint32_t i = 0; i < 7; ++i) f[5 * 12 + i] = 1;
  return f;
}

void paste(BinaryImage& page, const std::vector<uint8_t>& piece, uint32_t w, uint32_t x0, uint32_t y0) {
  for (std::size_t i = 0; i < piece.size(); ++i)
    if (piece[i]) page.bits[(y0 + i / w) * page.width + x0 + i % w] = 1;
}

TEST(AutoCountScan, RefinesAHairlineCopyLyingBetweenTheShifts) {
  // A plus of one-pixel lines boxed at (8, 8), 24 x 24: grid step 8, shifts -4, -2, 0, 2, 4. Its
  // copy at (41, 40) lies a pixel beside every position they reach, where its upright line is missed.
  BinaryImage m{std::vector<uint8_t>(80 * 80, 0), 80, 80};
  std::vector<uint8_t> plus(24 * 24, 0);
  for (uint32_t i = 0; i < 24; ++i) plus[12 * 24 + i] = plus[i * 24 + 12] = 1;
  paste(m, plus, 24, 8, 8);
  paste(m, plus, 24, 41, 40);
  AutoCountMask mask{"threshold:128", m, 1.0f, {0}, {1.0f}};
  const MaskScanResult r = scan_mask_candidates(mask, {8, 8, 24, 24}, 0.56f);
  EXPECT_TRUE(std::any_of(r.candidates.begin(), r.candidates.end(), [](const AutoCountRawCandidate& c) {
    return c.x == 41 && c.y == 40 && c.score == 1.0f;
  }));
}

TEST(AutoCountScan, LayoutOfTheInkOverTheWindowsQuarters) {
  BinaryImage m{std::vector<uint8_t>(8 * 6, 0), 8, 6};
  for (uint32_t y = 0; y < 6; ++y) m.bits[y * 8] = 1;  // the left column
  m.bits[5 * 8 + 7] = 1;
  const MaskIntegral integral(m);
  EXPECT_EQ(cell_counts(integral, 0, 0, 8, 6), (CellCounts{3, 0, 3, 1}));
  EXPECT_EQ(cell_counts(integral, 1, 0, 7, 5), (CellCounts{0, 0, 0, 0}));
  EXPECT_EQ(cell_counts(integral, 0, 1, 5, 5), (CellCounts{2, 0, 3, 0}));  // odd sides: the first half smaller
  struct Case {
    CellCounts a, b;
    float similarity;
  } cases[] = {
      {{3, 0, 3, 1}, {3, 0, 3, 1}, 1.0f},
      {{3, 0, 3, 1}, {1, 1, 1, 1}, 1.0f - 5.0f / 8.0f},  // 2 + 1 + 2 + 0 apart of 3 + 1 + 3 + 1
      {{4, 0, 0, 0}, {0, 0, 0, 4}, 0.0f},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(layout_similarity(c.a, c.b), c.similarity);
}

TEST(AutoCountScan, ACopyAmongManyWindowsOfTheSameInkSurvivesTheCaps) {
  // An L of 23 pixels boxed at (4, 4); 80 bars of 23 pixels each above the copy of it at (84, 96),
  // so that more than the 60 windows a variant keeps hold exactly the sample's ink. Where the ink
  // lies in the window ranks the copy before them.
  BinaryImage m{std::vector<uint8_t>(176 * 112, 0), 176, 112};
  std::vector<uint8_t> l(12 * 12, 0);
  for (uint32_t i = 0; i < 12; ++i) l[i * 12] = l[11 * 12 + i] = 1;
  paste(m, l, 12, 4, 4);
  paste(m, l, 12, 84, 96);
  for (uint32_t b = 0; b < 80; ++b) {
    const uint32_t x0 = 24 + (b % 10) * 16, y0 = 4 + (b / 10) * 12;
    for (uint32_t i = 0; i < 23; ++i) m.bits[(y0 + 5 + i / 12) * 176 + x0 + i % 12] = 1;
  }
  AutoCountMask mask{"threshold:128", m, 1.0f, {0, 90}, {1.0f}};
  const MaskScanResult r = scan_mask_candidates(mask, {4, 4, 12, 12}, 0.56f);
  EXPECT_TRUE(std::any_of(r.candidates.begin(), r.candidates.end(), [](const AutoCountRawCandidate& c) {
    return c.x == 84 && c.y == 96 && c.width == 12 && c.score == 1.0f;
  }));
}

TEST(AutoCountChamfer, DistanceTransform) {
  // One pixel at (1, 1) of a 4 x 3 mask.
  std::vector<uint8_t> mask(12, 0);
  mask[1 * 4 + 1] = 1;
  auto d = build_chamfer_distance_transform(mask, 4, 3);
  EXPECT_EQ(d, (std::vector<uint16_t>{4, 3, 4, 7, 3, 0, 3, 6, 4, 3, 4, 7}));
  auto none = build_chamfer_distance_transform(std::vector<uint8_t>(6, 0), 3, 2);
  EXPECT_EQ(none, std::vector<uint16_t>(6, kChamferFar));
}

// A 60 x 40 mask holding hollow 10 x 10 squares at (5, 5) and (35, 20); the sample boxes the first.
BinaryImage two_squares() {
  BinaryImage m{std::vector<uint8_t>(60 * 40, 0), 60, 40};
  for (auto [ox, oy] : {std::pair{5u, 5u}, std::pair{35u, 20u}})
    for (uint32_t i = 0; i < 10; ++i) {
      m.bits[(oy + i) * 60 + ox] = m.bits[(oy + i) * 60 + ox + 9] = 1;
      m.bits[oy * 60 + ox + i] = m.bits[(oy + 9) * 60 + ox + i] = 1;
    }
  return m;
}

TEST(AutoCountScan, GridCountBoundsAndOffsets) {
  EXPECT_EQ(grid_step(20, 10), 4u);  // 3 raised
  EXPECT_EQ(grid_step(60, 60), 12u);  // 20 lowered
  EXPECT_EQ(grid_step(27, 30), 9u);
  struct Bounds {
    uint32_t s, low, high;
  } bounds[] = {{100, 32, 305}, {25, 8, 77}, {1, 1, 4}};  // floor(25 x 0.32f) is 8 in 32 bits
  for (const auto& b : bounds) {
    EXPECT_EQ(count_bounds(b.s).low, b.low) << b.s;
    EXPECT_EQ(count_bounds(b.s).high, b.high) << b.s;
  }
  EXPECT_FLOAT_EQ(coarse_score(40, 100), 0.4f);
  EXPECT_FLOAT_EQ(coarse_score(250, 100), 0.4f);
  EXPECT_FLOAT_EQ(coarse_score(35, 100), 0.35f);
  struct Offsets {
    uint32_t step;
    std::array<int, 5> offsets;
  } offsets[] = {{4, {-2, -1, 0, 1, 2}}, {8, {-4, -2, 0, 2, 4}}, {12, {-6, -3, 0, 3, 6}}, {6, {-3, -1, 0, 1, 3}}};
  for (const auto& o : offsets) EXPECT_EQ(refinement_offsets(o.step), o.offsets) << o.step;
}

TEST(AutoCountScan, FindsEveryCopyOfTheSampleExactly) {
  AutoCountMask mask{"threshold:128", two_squares(), 1.0f, {0}, {1.0f}};
  MaskScanResult r = scan_mask_candidates(mask, {4, 4, 12, 12}, 0.56f);
  EXPECT_EQ(r.max_on_total, 36u);
  bool first = false, second = false;
  for (const auto& c : r.candidates) {
    EXPECT_EQ(c.width, 12u);
    if (c.x == 4 && c.y == 4) first = c.score == 1.0f;
    if (c.x == 34 && c.y == 19) second = c.score == 1.0f;
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  AutoCountMask blank{"threshold:128", BinaryImage{std::vector<uint8_t>(60 * 40, 0), 60, 40}, 1.0f, {0}, {1.0f}};
  EXPECT_EQ(scan_mask_candidates(blank, {4, 4, 12, 12}, 0.56f).max_on_total, 0u);
}

TEST(AutoCountChamfer, JudgesATurnedCopyByItsTurnAndWantsEdgesToAgreeBothWays) {
  // The sample at (4, 4); the same F turned by 180 degrees at (30, 4), as the scan turns it (13 x
  // 13 in 32-bit arithmetic, a pixel larger than the unturned one); at (56, 4) the F with ten more
  // edge pixels far from its strokes, as where a copy of the sample's strokes lies among lettering.
  BinaryImage edges{std::vector<uint8_t>(80 * 24, 0), 80, 24};
  const std::vector<uint8_t> f = letter_f();
  paste(edges, f, 12, 4, 4);
  const BinaryImage turned = transform_template_mask(f, 12, 12, 180, 1.0f);
  ASSERT_EQ(turned.width, 13u);
  paste(edges, turned.bits, turned.width, 30, 4);
  paste(edges, f, 12, 56, 4);
  for (uint32_t x = 64; x < 68; ++x) edges.bits[13 * 80 + x] = edges.bits[14 * 80 + x] = 1;
  edges.bits[11 * 80 + 65] = edges.bits[11 * 80 + 66] = 1;

  struct Case {
    AutoCountRawCandidate candidate;
    bool kept;
    float score;
  } cases[] = {
      {{4, 4, 12, 12, 0.8f}, true, 0.46f * 0.8f + 0.54f},
      {{30, 4, 13, 13, 0.8f}, true, 0.46f * 0.8f + 0.54f * 0.96f},  // a turned variant weighs 0.96
      {{56, 4, 12, 12, 0.8f}, false, 0},  // every sample edge is there, but not the other way
  };
  for (const auto& c : cases) {
    auto kept = verify_candidates_by_chamfer({c.candidate}, edges, {4, 4, 12, 12}, 0.62f);
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.candidate.x;
    if (c.kept) {
      EXPECT_NEAR(kept[0].score, c.score, 1e-5f) << c.candidate.x;
    }
  }
}

TEST(AutoCountChamfer, ScoresAgreementSizeMismatchAndFallBack) {
  const BinaryImage edges = two_squares();
  struct Case {
    AutoCountRawCandidate candidate;
    bool kept;
    float score;
  } cases[] = {
      {{4, 4, 12, 12, 0.8f}, true, 0.46f * 0.8f + 0.54f},  // perfect agreement
      {{0, 0, 40, 40, 0.8f}, true, 0.576f},                // no variant of a comparable size
      {{0, 0, 40, 40, 0.7f}, false, 0},
      {{50, 30, 12, 12, 0.9f}, true, 0.558f},  // reaches past the page: no edge comparison
      {{50, 30, 12, 12, 0.8f}, false, 0},
      {{20, 2, 12, 12, 0.8f}, false, 0},  // no edges in the window: falls back too
  };
  for (const auto& c : cases) {
    auto kept = verify_candidates_by_chamfer({c.candidate}, edges, {4, 4, 12, 12}, 0.62f);
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.candidate.x << "," << c.candidate.y << " " << c.candidate.score;
    if (c.kept) {
      EXPECT_NEAR(kept[0].score, c.score, 1e-5f);
    }
  }
}

TEST(AutoCountGrouping, NearnessThresholdsAndConversion) {
  auto box = [](uint32_t x, uint32_t y, uint32_t w, uint32_t h, float score = 0.9f) {
    return AutoCountRawCandidate{x, y, w, h, score};
  };
  EXPECT_TRUE(boxes_near(box(0, 0, 20, 20), box(10, 3, 20, 20)));
  EXPECT_FALSE(boxes_near(box(0, 0, 20, 20), box(12, 3, 20, 20)));
  EXPECT_TRUE(boxes_near(box(0, 0, 4, 4), box(3, 3, 4, 4)));
  EXPECT_FALSE(boxes_near(box(0, 0, 4, 4), box(4, 0, 4, 4)));

  struct Case {
    std::vector<AutoCountRawCandidate> candidates;
    float min_score;
    std::size_t count;
    float score;
  } cases[] = {
      {{box(0, 0, 16, 16, 0.8f)}, 0.78f, 0, 0},  // single find below 0.86
      {{box(0, 0, 16, 16, 0.8f)}, 0.62f, 1, 0.8f},
      {{box(0, 0, 16, 16, 0.8f), box(1, 0, 16, 16, 0.7f), box(0, 1, 16, 16, 0.6f)}, 0.78f, 1, 0.832f},
      {{box(0, 0, 16, 16, 0.8f), box(12, 0, 16, 16, 0.79f)}, 0.5f, 2, 0.8f},  // 12 apart: not near
      {{}, 0.62f, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = group_candidates(c.candidates, c.min_score, 3.0f, 3.0f);
    ASSERT_EQ(r.size(), c.count) << c.candidates.size() << " at " << c.min_score;
    if (c.count) {
      EXPECT_NEAR(r[0].score, c.score, 1e-5f);
    }
  }
  std::vector<AutoCountRawCandidate> ten(10, box(0, 0, 16, 16, 0.5f));
  EXPECT_NEAR(group_candidates(ten, 0.5f, 3, 3)[0].score, 0.62f, 1e-5f);  // 0.41 + 0.09 + 0.12

  auto converted = group_candidates({box(100, 40, 16, 16, 0.9f)}, 0.62f, 3.0f, 1.6f);
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_FLOAT_EQ(converted[0].bbox.x, 187.5f);
  EXPECT_FLOAT_EQ(converted[0].bbox.y, 75.0f);
  EXPECT_FLOAT_EQ(converted[0].bbox.width, 30.0f);
  EXPECT_FLOAT_EQ(converted[0].center.x, 202.5f);
  EXPECT_FLOAT_EQ(converted[0].center.y, 90.0f);

  std::vector<AutoCountRawCandidate> many;
  for (uint32_t i = 0; i < 200; ++i) many.push_back(box(i * 40, 0, 16, 16, 0.95f - i * 0.0005f));
  EXPECT_EQ(group_candidates(many, 0.62f, 3, 3).size(), 180u);
}

}  // namespace
}  // namespace kv
