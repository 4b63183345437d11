/*
 * Pins how floats are read from query text and written back as fixed, shortest and truncated text,
 * mostly through tables of edge cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "protocol/float_text.h"

namespace kv {
namespace {

// The whole text must be a number, so a leading space or trailing letter gives nullopt. Values out
// of range are still accepted: 1e50 becomes infinity and 1e-50 zero.
TEST(QueryFloat, AcceptedForms) {
  struct Case {
    const char* text;
    std::optional<float> value;  // NaN checked separately
  } cases[] = {
      {"3", 3.0f},        {"+2", 2.0f},     {"-1.5", -1.5f},  {"2.5e1", 25.0f}, {".5", 0.5f},
      {"1e50", INFINITY}, {"-1e50", -INFINITY}, {"1e-50", 0.0f}, {"inf", INFINITY}, {"-Infinity", -INFINITY},
      {"", std::nullopt}, {"+", std::nullopt}, {"abc", std::nullopt}, {"3x", std::nullopt}, {" 3", std::nullopt},
      {"+-3", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query_float(c.text), c.value) << c.text;
  // NaN never equals itself, so the table's comparison could not check it.
  auto nan = parse_query_float("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(QueryFloat, FixedAndShortestTexts) {
  EXPECT_EQ(fixed_text(3.0f, 3), "3.000");
  EXPECT_EQ(fixed_text(3.0002f, 3), "3.000");
  EXPECT_EQ(fixed_text(10.4f, 0), "10");
  EXPECT_EQ(fixed_text(6.0f, 1), "6.0");
  EXPECT_EQ(shortest_text(3.0f), "3");
  EXPECT_EQ(shortest_text(0.1f), "0.1");
}

// Fractions are cut toward zero, and -0.5 gives "0" without a sign.
TEST(QueryFloat, TruncatedTextNeedsNoIntegerRange) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {12.9f, "12"}, {-3.5f, "-3"}, {-0.5f, "0"}, {0.0f, "0"}, {200.0f, "200"},
      {1e30f, "1000000015047466219876688855040"}, {-1e20f, "-100000002004087734272"},
      {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(truncated_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace kv
