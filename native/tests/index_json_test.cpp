/*
 * Holds the index reader to the general JSON parser: valid text must give the same value from
 * both. The index reader must also list repeated keys and place its errors by line and column.
 */
#include <gtest/gtest.h>

#include "ingest/index_json.h"

namespace kv {
namespace {

TEST(IndexJson, ReadsWhatTheGeneralReaderReads) {
  const char* cases[] = {
      R"({"a":[1,-2,3.5,1e3,true,false,null],"b":{"c":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"}})",
      R"(  ["",{},[],18446744073709551615,-9223372036854775808,0.5e-3]  )",
      R"("plain")",
      R"({"k":"caf\u00E9 ☕"})",
  };
  for (const char* c : cases) {
    auto fast = parse_index_json(c);
    ASSERT_TRUE(fast) << c << ": " << fast.error();
    EXPECT_EQ(dump_json(fast->value), dump_json(Json::parse(c))) << c;
  }
}

TEST(IndexJson, DuplicatesAsTheCheckedReaderListsThem) {
  auto p = parse_index_json(R"({"a":1,"a":2,"pages":[{"x":1,"y":2,"x":3}],"m":{"k":{"z":1,"z":2}}})");
  ASSERT_TRUE(p);
  // Each pair is the outermost key and then the repeated key, not a full path: z repeats inside
  // m.k and is listed under m.
  const std::vector<std::pair<std::string, std::string>> expected = {{"a", "a"}, {"pages", "x"}, {"m", "z"}};
  EXPECT_EQ(p->duplicates, expected);
  EXPECT_EQ(p->value["a"], 2);
}

TEST(IndexJson, Errors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"a":"b)", "EOF while parsing a string at line 1 column 7"},
      {R"({"a":1} x)", "trailing characters at line 1 column 9"},
      {R"(["\q"])", "invalid escape at line 1 column 4"},
      {R"(["\udc00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"([1,])", "trailing comma at line 1 column 4"},
      {R"([01])", "invalid number at line 1 column 4"},
      {"{\n\"a\" 1}", "expected `:` at line 2 column 5"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& [text, error] : cases) {
    auto p = parse_index_json(text);
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error(), error) << text;
  }
}

}  // namespace
}  // namespace kv
