// The native side's one base64 codec, with the strictness every caller relies on: the legacy
// project reader names the reason a PDF does not decode, the plug-ins and the updater refuse any
// text that is not canonical padded base64.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/base64.h"
#include "plugins/fs_handles.h"
#include "plugins/fs_plugin.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(Base64, RoundTripsAndRefusesBadText) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    auto enc = base64_encode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    auto dec = base64_decode(enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(std::string(dec->begin(), dec->end()), s);
  }
  // The vectors of RFC 4648: every length of the last group.
  for (auto [plain, text] : {std::pair{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}})
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(plain), std::strlen(plain)), text) << plain;
  for (std::string bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=Zm9"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Base64, DecodingIsStrict) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"", true, ""},           {"QQ==", true, "A"},          {"QUI=", true, "AB"},          {"QUJD", true, "ABC"},
      {"QQ=", false, "Invalid input length"}, {"QR==", false, "Invalid last symbol 82, offset 1."},
      {"Q===", false, "Invalid padding"},     {"QQ==QUJD", false, "Invalid padding"}, {"QU I", false, "Invalid byte 32, offset 2."},
  };
  for (const auto& c : cases) {
    auto r = base64_decode(c.in);
    ASSERT_EQ(r.has_value(), c.ok) << c.in;
    EXPECT_EQ(r ? *r : r.error(), c.out) << c.in;
  }
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("\0\xff\x10z", 4)})
    EXPECT_EQ(*base64_decode(base64_encode(bytes)), bytes);
}

// Texts other encoders make and that are not ours to accept: the URL-safe alphabet, padding left
// out or in the middle, line breaks, a last symbol with bits set below its last whole byte.
TEST(Base64, OnlyTheStandardPaddedAlphabetDecodes) {
  const struct {
    const char* in;
    const char* error;
  } cases[] = {
      {"-_8=", "Invalid byte 45, offset 0."},       // URL-safe for "\xfb\xff"
      {"+/8=", nullptr},                            // the same bytes, standard
      {"Zm9vYg", "Invalid input length"},          // padding left out
      {"Zg==Zg==", "Invalid padding"},             // padding inside
      {"Zm9v\nYmFy", "Invalid input length"},       // a MIME line break
      {"Zm9v\r\nYm", "Invalid byte 13, offset 4."},
      {"Zh==", "Invalid last symbol 104, offset 1."},  // "f" with a stray bit
      {"Zm9=", "Invalid last symbol 57, offset 2."},   // "fo" with stray bits
      {"====", "Invalid padding"},
      {"Zm9v\xC3\xA9==", "Invalid byte 195, offset 4."},
  };
  for (const auto& c : cases) {
    auto r = base64_decode(c.in);
    if (!c.error) {
      EXPECT_TRUE(r) << c.in << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r) << c.in;
    EXPECT_EQ(r.error(), c.error) << c.in;
  }
}

// Every byte value at every place in a group of three, and lengths that end each way.
TEST(Base64, EveryByteValueRoundTrips) {
  std::string bytes;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 7 + round) & 0xff);
  for (std::size_t length : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
    const std::string part = bytes.substr(0, length);
    const std::string text = base64_encode(part);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, part) << length;
  }
}

// The plug-in writes take only text that decodes: nothing reaches the file otherwise.
TEST(Base64, PlugInWritesRefuseTextThatDoesNotDecode) {
  test::TempDir tmp;
  const fs::path app = tmp.path() / "app";
  fs::create_directories(app);
  FsScope scope{{app}};
  FsHandles handles;
  const std::string file = (app / "h.bin").string();
  auto rid = *handles.run(scope, "open", {{"path", file}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(rid) << rid.error();
  for (const char* bad : {"QR==", "AQ", "AQ==\n", "-_8="}) {
    auto written = run_fs_operation(scope, "write_file", {{"path", (app / "w.bin").string()}, {"data", bad}});
    ASSERT_FALSE(written) << bad;
    EXPECT_EQ(written.error(), "invalid data: expected base64 text") << bad;
    auto through_handle = *handles.run(scope, "write", {{"rid", *rid}, {"data", bad}});
    ASSERT_FALSE(through_handle) << bad;
    EXPECT_EQ(through_handle.error(), "invalid data: expected base64 text") << bad;
  }
  EXPECT_FALSE(fs::exists(app / "w.bin"));
  EXPECT_EQ(fs::file_size(file), 0u);
}

}  // namespace
}  // namespace kv
