/*
 * Checks how a command's arguments are read out of JSON: which values each kind of read accepts,
 * the exact text of a refusal, and what later reads do after one. Those tests parse a text with
 * parse_json_checked, hand the result to an ArgReader for a command named `cmd`, read keys and
 * then compare the reader's error. Point and its read_json do the same for a record. The last two
 * tests leave ArgReader out and look at printed JSON.
 */
#include <gtest/gtest.h>

#include "commands/args.h"
#include "json/json.h"
#include "json/read.h"
#include "json/struct_reader.h"

namespace kv {
namespace {

// Gives back an empty text when the read is accepted. A kind that no branch names reads nothing
// and also gives an empty text, so a new kind in the table needs its own branch here.
std::string first_error(const std::string& json, const char* key, const char* kind) {
  auto parsed = parse_json_checked(json);
  EXPECT_TRUE(parsed) << json;
  ArgReader r("cmd", *parsed);
  std::string k = kind;
  if (k == "text") r.text(key);
  else if (k == "i32") r.i32(key);
  else if (k == "f32") r.f32(key);
  else if (k == "f64") r.f64(key);
  else if (k == "bool") r.boolean(key);
  else if (k == "i32[]") r.i32_array(key);
  return r.failed() ? r.error() : "";
}

// A whole number written as 1.0 is still refused as i32, and an integer outside the range, such as
// 3000000000, is an invalid value rather than an invalid type. f32 takes integers, and also 1e50,
// although that lies beyond the largest float.
TEST(ArgReader, KindsAndTheirErrorTexts) {
  const std::string pre = "invalid args `k` for command `cmd`: ";
  struct Case {
    const char* json;
    const char* kind;
    std::string error;  // empty: accepted
  } cases[] = {
      {R"({})", "text", "command cmd missing required key k"},
      {R"([1])", "text", "command cmd expected a value for key k but the IPC call used a bytes payload"},
      {R"({"k":"a"})", "text", ""},
      {R"({"k":null})", "text", "invalid type: null, expected a string"},
      {R"({"k":1})", "i32", ""},
      {R"({"k":-2147483648})", "i32", ""},
      {R"({"k":1.5})", "i32", "invalid type: floating point `1.5`, expected i32"},
      {R"({"k":1.0})", "i32", "invalid type: floating point `1.0`, expected i32"},
      {R"({"k":"1"})", "i32", "invalid type: string \"1\", expected i32"},
      {R"({"k":3000000000})", "i32", "invalid value: integer `3000000000`, expected i32"},
      {R"({"k":-3000000000})", "i32", "invalid value: integer `-3000000000`, expected i32"},
      {R"({"k":true})", "i32", "invalid type: boolean `true`, expected i32"},
      {R"({"k":3})", "f32", ""},
      {R"({"k":1e50})", "f32", ""},
      {R"({"k":"3"})", "f32", "invalid type: string \"3\", expected f32"},
      {R"({"k":2})", "f64", ""},
      {R"({"k":{}})", "f64", "invalid type: map, expected f64"},
      {R"({"k":1})", "bool", "invalid type: integer `1`, expected a boolean"},
      {R"({"k":[1,2]})", "i32[]", ""},
      {R"({"k":[1,2.5]})", "i32[]", "invalid type: floating point `2.5`, expected i32"},
      {R"({"k":{"a":1}})", "i32[]", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    std::string want = c.error.empty() ? "" : pre + c.error;
    EXPECT_EQ(first_error(c.json, "k", c.kind), want) << c.json << " as " << c.kind;
  }
}

TEST(ArgReader, FirstFailureWinsAndLaterReadsAreSkipped) {
  auto parsed = parse_json_checked(R"({"a":"x","c":5})");
  ArgReader r("cmd", *parsed);
  EXPECT_EQ(r.text("a"), "x");
  r.i32("b");
  EXPECT_EQ(r.i32("c"), 0);  // not read once failed
  EXPECT_EQ(r.error(), "invalid args `b` for command `cmd`: command cmd missing required key b");
}

struct Point {
  double x = 0, y = 0;
};
// Returns the error text, or nothing once both fields are read. With ObjectOnly a sequence such as
// [1,2] is refused, not read by position.
std::optional<std::string> read_json(const Json& v, Point& p) {
  return StructReader("Point", StructReader::Form::ObjectOnly).required("x", p.x).required("y", p.y).read(v);
}

TEST(ArgReader, RecordsAndDuplicateKeys) {
  struct Case {
    const char* json;
    std::string error;
  } cases[] = {
      {R"({"p":{"x":1,"y":2.5,"z":"ignored"}})", ""},
      {R"({"p":{"x":1}})", "missing field `y`"},
      {R"({"p":{"x":1,"y":"2"}})", "invalid type: string \"2\", expected f64"},
      {R"({"p":[1,2]})", "invalid type: sequence, expected struct Point"},
      {R"({"p":{"x":1,"x":2,"y":3}})", "duplicate field `x`"},
      {R"({"p":{"x":1,"y":2,"deep":{"a":1,"a":2}}})", "duplicate field `a`"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_checked(c.json);
    // Texts with duplicate keys parse as well: the duplicate is reported only by the read, even
    // when it lies inside an ignored field such as `deep`.
    ASSERT_TRUE(parsed);
    ArgReader r("cmd", *parsed);
    Point p = r.get<Point>("p");
    if (c.error.empty()) {
      EXPECT_FALSE(r.failed()) << c.json << ": " << r.error();
      EXPECT_EQ(p.y, 2.5);
    } else {
      ASSERT_TRUE(r.failed()) << c.json;
      EXPECT_EQ(r.error(), "invalid args `p` for command `cmd`: " + c.error) << c.json;
    }
  }
}

TEST(Json, FloatsPrintShortestAndNonFiniteAsNull) {
  // Widened to a double, 595.276f is 595.2760009765625, so the short form depends on json_f32.
  // JSON has no infinity, hence null for 1.0f / 0.0f.
  Json j = Json::array({json_f32(595.276f), json_f32(612.0f), json_f32(0.1f), json_f32(1.0f / 0.0f)});
  EXPECT_EQ(dump_json(j), "[595.276,612.0,0.1,null]");
}

TEST(Json, KeyOrderSurvives) {
  auto parsed = parse_json_checked(R"({"z":1,"a":{"y":2,"b":3}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(dump_json(parsed->value), R"({"z":1,"a":{"y":2,"b":3}})");
}

}  // namespace
}  // namespace kv
