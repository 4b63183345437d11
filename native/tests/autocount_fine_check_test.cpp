#include <gtest/gtest.h>

#include <cmath>

#include "autocount/fine_check.h"

namespace kv {
namespace {

// A white luma canvas with one-pixel strokes, as a hairline comes out at the fine zoom.
struct Canvas {
  LumaImage image;
  Canvas(uint32_t w, uint32_t h) { image = {std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 255), w, h}; }
  void dot(float x, float y) {
    const long px = std::lround(x), py = std::lround(y);
    if (px >= 0 && py >= 0 && px < static_cast<long>(image.width) && py < static_cast<long>(image.height))
      image.pixels[static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(px)] = 0;
  }
  void line(float x0, float y0, float x1, float y1) {
    const int steps = static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0) * 2)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
  }
  void circle(float cx, float cy, float r) {
    for (int i = 0; i < 720; ++i) {
      const float a = static_cast<float>(i) * 3.14159265f / 360.0f;
      dot(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
};

enum class Inside { Cross, Bars, CrossAndRing, Nothing };

// A lamp about 60 px across at the fine zoom: a circle of radius 20 with leads out to 40 above and
// below, and what `inside` says within the circle; turned by `angle` degrees.
void lamp(Canvas& c, float cx, float cy, Inside inside, float angle = 0) {
  const float a = angle * 3.14159265f / 180.0f, cs = std::cos(a), sn = std::sin(a);
  auto stroke = [&](float x0, float y0, float x1, float y1) {
    c.line(cx + cs * x0 - sn * y0, cy + sn * x0 + cs * y0, cx + cs * x1 - sn * y1, cy + sn * x1 + cs * y1);
  };
  c.circle(cx, cy, 20);
  stroke(0, -40, 0, -20);
  stroke(0, 20, 0, 40);
  const float d = 14;
  if (inside == Inside::Cross || inside == Inside::CrossAndRing) {
    stroke(-d, -d, d, d);
    stroke(-d, d, d, -d);
  }
  if (inside == Inside::Bars) {
    stroke(-14, -6, 14, -6);
    stroke(-14, 6, 14, 6);
  }
  if (inside == Inside::CrossAndRing) c.circle(cx, cy, 7);
}

// The sample box: the lamp with a margin of 4 px.
LumaImage sample_box() {
  Canvas c(48, 88);
  lamp(c, 24, 44, Inside::Cross);
  return c.image;
}

TEST(AutoCountFineCheck, ZoomAndFloorFollowTheSampleAndTheThreshold) {
  struct Case {
    float width, height, scan_zoom, zoom;
  } cases[] = {
      {63.4f, 117.9f, 1.0f, 60.0f / (63.4f / 3)},  // 21 pt: 21 px at the scan, checked at 2.84
      {186.1f, 178.5f, 1.0f, 0},                   // 59.5 px at the scan already
      {120, 120, 1.0f, 1.5f},                      // 40 px: 1.5 times finer is just worth it
      {130, 130, 1.0f, 0},
      {60, 30, 1.75f, 6.0f},                       // 10 pt at 1.75: checked at 6
      {1200, 30, 1.0f, 1.0f},                      // 400 pt long: the long side caps it, not worth it
      {600, 30, 1.0f, 2.0f},                       // 200 pt long: 400 px on the long side
  };
  for (const auto& c : cases) {
    AutoCountRequest r{0, 0, c.width, c.height, 3, c.scan_zoom, 0.62f};
    const float expected = c.zoom >= 1.5f * c.scan_zoom ? c.zoom : 0.0f;
    EXPECT_NEAR(fine_check_zoom(r), expected, 1e-4f) << c.width << "x" << c.height << " at " << c.scan_zoom;
  }
  EXPECT_NEAR(fine_agreement_floor(0.62f), 0.95f, 1e-6f);
  EXPECT_NEAR(fine_agreement_floor(0.45f), 0.8f, 1e-6f);
  EXPECT_NEAR(fine_agreement_floor(0.79f), 0.98f, 1e-6f);
}

TEST(AutoCountFineCheck, TellsCopiesFromLookAlikesThatDifferInside) {
  const auto tmpl = FineTemplate::make(sample_box());
  ASSERT_TRUE(tmpl.has_value());
  const uint32_t reach = 10, w = tmpl->window_width(reach), h = tmpl->window_height(reach);
  const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
  struct Case {
    const char* what;
    float dx, dy;
    Inside inside;
    float angle;
    bool wall;
    bool agrees;
  } cases[] = {
      {"a copy off centre", 4, -3, Inside::Cross, 0, false, true},
      {"a copy turned a quarter", 0, 0, Inside::Cross, 90, false, true},
      {"a copy turned between the scan's turns", 1, 1, Inside::Cross, 75, false, true},
      {"a copy with a wall through its leads", -2, 0, Inside::Cross, 0, true, true},
      {"bars for the cross", 0, 0, Inside::Bars, 0, false, false},
      {"bars, turned", 0, 0, Inside::Bars, 35, false, false},
      {"a ring within the cross", 0, 0, Inside::CrossAndRing, 0, false, false},
      {"an empty circle", 0, 0, Inside::Nothing, 0, false, false},
      {"a look-alike by a wall", 0, 0, Inside::Bars, 0, true, false},
  };
  for (const auto& c : cases) {
    Canvas around(w, h);
    lamp(around, cx + c.dx, cy + c.dy, c.inside, c.angle);
    if (c.wall) around.line(0, cy + 30, static_cast<float>(w - 1), cy + 30);
    const float a = tmpl->agreement(around.image, reach, 48, 88);
    // Against the floor at the panel's default threshold.
    if (c.agrees)
      EXPECT_GE(a, 0.95f) << c.what;
    else
      EXPECT_LT(a, 0.95f) << c.what;
  }
  EXPECT_EQ(tmpl->agreement(Canvas(w, h).image, reach, 48, 88), 0.0f);
  EXPECT_FALSE(FineTemplate::make(Canvas(48, 88).image).has_value());
}

TEST(AutoCountFineCheck, RefusesOnlyWhatItCouldCompare) {
  // Two finds at (100, 100) and (300, 100), front-end units at zoom 3; the scan saw the 16 x 29 pt
  // sample at zoom 1, so the check draws at 60 / 16 = 3.75.
  const AutoCountRequest request{0, 0, 48, 88, 3, 1.0f, 0.62f};
  const std::vector<AutoCountCandidateResult> finds = {{{100, 100}, {76, 56, 48, 88}, 0.9f},
                                                       {{300, 100}, {276, 56, 48, 88}, 0.8f}};
  struct Case {
    const char* what;
    bool sample_drawn, first_drawn;
    Inside second;
    std::size_t kept;
  } cases[] = {
      {"a copy and a look-alike", true, true, Inside::Bars, 1},
      {"two copies", true, true, Inside::Cross, 2},
      {"a find that cannot be drawn stays", true, false, Inside::Bars, 1},
      {"no sample drawing: nothing is refused", false, true, Inside::Bars, 2},
  };
  for (const auto& c : cases) {
    int calls = 0;
    const FineRenderer render = [&](const AutoCountRect& box, float zoom) -> AppResult<LumaImage> {
      ++calls;
      EXPECT_NEAR(zoom, 3.75f, 1e-4f);
      const uint32_t w = round_u32(box.width / 3 * zoom), h = round_u32(box.height / 3 * zoom);
      const bool is_sample = box.x == 0 && box.y == 0;
      if ((is_sample && !c.sample_drawn) || (!is_sample && box.x < 200 && !c.first_drawn))
        return unexpected(AppError::internal("no drawing"));
      Canvas canvas(w, h);
      const Inside inside = is_sample || box.x < 200 ? Inside::Cross : c.second;
      lamp(canvas, static_cast<float>(w) / 2, static_cast<float>(h) / 2, inside);
      return canvas.image;
    };
    const auto kept = refuse_fine_mismatches(finds, request, render);
    ASSERT_EQ(kept.size(), c.kept) << c.what;
    EXPECT_EQ(kept[0].center.x, 100.0f) << c.what;
    EXPECT_EQ(calls, c.sample_drawn ? 3 : 1) << c.what;
  }
  // A sample already large at the scan zoom is not drawn again.
  int calls = 0;
  const FineRenderer counting = [&](const AutoCountRect&, float) -> AppResult<LumaImage> {
    ++calls;
    return unexpected(AppError::internal("unused"));
  };
  EXPECT_EQ(refuse_fine_mismatches(finds, {0, 0, 480, 880, 3, 1.0f, 0.62f}, counting).size(), 2u);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kv
