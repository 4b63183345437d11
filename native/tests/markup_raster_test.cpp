/*
 * Renders small lists of markups, written as JSON, into an image and compares chosen pixels with
 * expected colours. The path is the same throughout: draw() parses the text with markups_of(),
 * passes pointers to the renderer and returns the picture, which expect_pixels() then samples.
 * Sample points are picked so that one wrong rule, such as a filled cut-out or an ignored width,
 * changes at least one of them. Colour parsing is tested on its own first, without drawing.
 */
#include "raster/markup_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "raster/parse_color.h"

namespace kv {
namespace {

// A parse error is recorded as a test failure but does not stop the helper, so the list may come
// back incomplete. The error text is read only when the check fails.
std::vector<commands::MarkupData> markups_of(const std::string& json) {
  std::vector<commands::MarkupData> out;
  auto err = read_json(Json::parse(json), out);
  EXPECT_FALSE(err) << *err;
  return out;
}

// The default canvas is 200 by 200 pixels with no offset and a scale of 1, so markup coordinates
// in the tests can be read directly as pixel positions.
StampImage draw(const std::string& json, StampCanvas canvas = {200, 200, 0, 0, 1, 1}) {
  auto list = markups_of(json);
  Markups refs;
  // The renderer gets pointers into list, so list must neither grow nor go away before the drawing
  // is finished.
  for (const auto& m : list) refs.push_back(&m);
  auto image = render_markups(canvas, refs);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return std::move(image).value();
}

struct PixelCase {
  int x, y;
  Rgba8 expected;
};

void expect_pixels(const StampImage& image, const std::vector<PixelCase>& cases) {
  for (const auto& c : cases) {
    const Rgba8 p = image.pixel(c.x, c.y);
    // Each channel may differ by 2 to absorb rounding in blending and coverage: an expected alpha
    // of 119 accepts 117 to 121.
    EXPECT_TRUE(std::abs(p.r - c.expected.r) <= 2 && std::abs(p.g - c.expected.g) <= 2 &&
                std::abs(p.b - c.expected.b) <= 2 && std::abs(p.a - c.expected.a) <= 2)
        << "pixel " << c.x << "," << c.y << " is " << p.r << " " << p.g << " " << p.b << " " << p.a;
  }
}

constexpr Rgba8 kClear{0, 0, 0, 0};

TEST(ParseColor, HexFormsAndNames) {
  const Rgb blueish{59 / 255.f, 130 / 255.f, 246 / 255.f};
  // Leading hash signs are dropped and exactly six characters must remain, so the three and eight
  // digit forms give the default colour. Each pair is read separately: in "#zz82f6" the bad first
  // pair counts as 0 while 82 and f6 still give 130 and 246, and "+f" reads as 15. Names match in
  // either case.
  const struct {
    const char* text;
    Rgb expected;
  } cases[] = {
      {"#3b82f6", blueish},
      {"3b82f6", blueish},
      {"##3B82F6", blueish},
      {"#zz82f6", {0, 130 / 255.f, 246 / 255.f}},
      {"#+f82f6", {15 / 255.f, 130 / 255.f, 246 / 255.f}},
      {"#fff", {}},
      {"#3b82f6aa", {}},
      {"", {}},
      {"rgb(1,2,3)", {}},
      {"blue", {0, 0, 1}},
      {"Red", {1, 0, 0}},
      {"rebeccapurple", {0x66 / 255.f, 0x33 / 255.f, 0x99 / 255.f}},
      {"notacolour", {}},
  };
  // Floats are compared exactly, which works because the expected values are written as the same
  // divisions by 255.
  for (const auto& c : cases) EXPECT_EQ(parse_color(c.text), c.expected) << c.text;
}

// A 160 x 160 square with a 40 x 40 cut-out, the cut-out wound either way.
std::string area_with_hole(bool hole_reversed, const char* extra = "\"holeIndices\":[1]") {
  // The shell runs from (20,20) to (180,20) first. The reversed ring goes the opposite way round
  // and the other one the same way, so a fill rule based on direction alone would get one of them
  // wrong.
  const std::string hole =
      hole_reversed ? "[[80,80],[80,120],[120,120],[120,80]]" : "[[80,80],[120,80],[120,120],[80,120]]";
  // Path 0 is the shell and path 1 the inner ring. Since extra takes the place of the default
  // holeIndices, passing another property also removes the cut-out.
  return R"([{"id":"a","type":"area","paths":[[[20,20],[180,20],[180,180],[20,180]],)" + hole +
         R"(],"properties":{"color":"#0000ff",)" + extra + "}}]";
}

TEST(MarkupRaster, CutOutsFollowHoleIndicesWhateverTheirWinding) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    expect_pixels(draw(area_with_hole(reversed)), {
                                                      {50, 50, {0, 0, 255, 102}},   // fill at 102/255
                                                      {100, 100, kClear},           // the cut-out
                                                      {20, 100, {0, 0, 255, 255}},  // opaque outline
                                                      {80, 100, {0, 0, 255, 255}},  // the cut-out's outline
                                                      {5, 5, kClear},
                                                  });
  }
  // Without holeIndices both rings are shells and overlap into one region.
  expect_pixels(draw(area_with_hole(true, "\"alpha\":0.5")),
                {{50, 50, {0, 0, 255, 127}}, {100, 100, {0, 0, 255, 127}}});
}

TEST(MarkupRaster, CutOutsStartingOnTheShellsCornerOrEdgeAreCut) {
  // Snapped cut-outs begin exactly on the shell: at its corner (180,180) and on its bottom edge.
  const std::string area =
      R"([{"id":"a","type":"area","paths":[[[20,20],[180,20],[180,180],[20,180]],)"
      R"([[180,180],[150,180],[150,150],[180,150]],[[60,180],[40,150],[80,150]]],)"
      R"("properties":{"color":"#0000ff","holeIndices":[1,2]}}])";
  // Pixel (165,165) lies in the square cut from the corner. Pixel (60,160) lies in the triangle,
  // which spans about 47 to 73 at that height. The filled point (100,100) shows that the shell
  // itself survived the cutting.
  expect_pixels(draw(area), {{100, 100, {0, 0, 255, 102}}, {165, 165, kClear}, {60, 160, kClear}});
}

TEST(MarkupRaster, StylesFromProperties) {
  // Every case draws a horizontal line at y 100. A width of 10 reaches 5 units to each side and so
  // covers y 104, while the default width does not. The cases also fix the precedence: lineWidth
  // beats thickness, and an alpha that is not a number gives full opacity instead of falling back
  // to opacity. Out of range, alpha 2 acts as 1 and -1 as 0, and a negative thickness draws
  // nothing.
  const struct {
    const char* props;
    PixelCase on_line;   // at the line's centre
    PixelCase off_line;  // 4 units beside it
  } cases[] = {
      {R"({"color":"#00ff00"})", {100, 100, {0, 255, 0, 255}}, {100, 104, kClear}},
      {R"({"color":"blue","lineThickness":10})", {100, 100, {0, 0, 255, 255}}, {100, 104, {0, 0, 255, 255}}},
      {R"({"lineWidth":10,"thickness":1})", {100, 100, {255, 0, 0, 255}}, {100, 104, {255, 0, 0, 255}}},
      {R"({"thickness":10})", {100, 100, {255, 0, 0, 255}}, {100, 104, {255, 0, 0, 255}}},
      {R"({"color":7,"alpha":0.5})", {100, 100, {255, 0, 0, 127}}, {100, 104, kClear}},
      {R"({"alpha":"0.5","opacity":0.2})", {100, 100, {255, 0, 0, 255}}, {100, 104, kClear}},
      {R"({"opacity":0.2})", {100, 100, {255, 0, 0, 51}}, {100, 104, kClear}},
      {R"({"alpha":2})", {100, 100, {255, 0, 0, 255}}, {100, 104, kClear}},
      {R"({"alpha":-1})", {100, 100, kClear}, {100, 104, kClear}},
      {R"({"thickness":-5})", {100, 100, kClear}, {100, 104, kClear}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.props);
    auto image = draw(std::string(R"([{"id":"l","type":"linear","paths":[[[20,100],[180,100]]],"properties":)") +
                      c.props + "}]");
    expect_pixels(image, {c.on_line, c.off_line});
  }
}

TEST(MarkupRaster, CountSymbolsNoteArrowsAndSkippedTypes) {
  auto image = draw(R"([
    {"id":"c1","type":"count","paths":[[[50,50]]],"properties":{"shape":"square","symbolSize":10,"color":"#00ff00"}},
    {"id":"c2","type":"count","paths":[[[150,50]]],"properties":{"shape":"square","exportWidth":40,"exportHeight":20,"color":"#00ff00"}},
    {"id":"n","type":"note","paths":[[[50,150],[150,150]]],"properties":{"color":"#000000","thickness":4}},
    {"id":"g","type":"legend","paths":[[[0,180],[200,180],[200,200],[0,200]]],"properties":{}},
    {"id":"r","type":"ruler","paths":[[[0,190],[200,190]]],"properties":{}}
  ])");
  // For a square, symbolSize is the half-width, so size 10 at (50,50) spans 40 to 60. The outline
  // is centred on that edge and covers half of pixel row 39. The note line is 4 thick and fills
  // rows 148 to 151, so rows 147 and 152 can be dark only through the arrow strokes. The legend
  // and the ruler both cross (100,190).
  expect_pixels(image, {
                           {50, 50, {0, 255, 0, 255}},
                           {55, 45, {0, 255, 0, 255}},
                           {50, 39, {0, 0, 0, 119}},  // about half of the 1-wide black outline
                           {50, 37, kClear},
                           {165, 50, {0, 255, 0, 255}},  // exportWidth 40: half-width 20
                           {150, 45, {0, 255, 0, 255}},
                           {150, 37, kClear},          // exportHeight 20: half-height 10
                           {54, 147, {0, 0, 0, 255}},  // arrow stroke towards (58.66, 145)
                           {54, 152, {0, 0, 0, 255}},  // and towards (58.66, 155)
                           {100, 190, kClear},         // legend and unknown types draw nothing
                       });
}

TEST(MarkupRaster, ReducedScaleStillRegisters) {
  auto image = draw(
      R"([{"id":"c","type":"count","paths":[[[300,300]]],"properties":{"shape":"square","symbolSize":20,"color":"#00ff00"}}])",
      StampCanvas{100, 100, 200, 200, 0.5, 0.5});
  // The offset is subtracted before scaling: (300 - 200) * 0.5 puts the centre at pixel 50. The
  // half-width of 20 shrinks to 10, so 57 is inside the symbol and 63 outside.
  expect_pixels(image, {{50, 50, {0, 255, 0, 255}}, {57, 57, {0, 255, 0, 255}}, {63, 50, kClear}});
}

}  // namespace
}  // namespace kv
