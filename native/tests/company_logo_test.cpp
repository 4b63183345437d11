#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <thread>

#include "file_bytes.h"
#include "image_bytes.h"
#include "settings/company_logo.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

struct LogoHarness {
  test::TempDir tmp;
  fs::path data = tmp.path() / "data";
  test::Harness h{data};
  fs::path logo = data / "estimate-assets" / "company-logo.png";

  fs::path source(const std::string& name, const std::string& bytes) {
    fs::path p = tmp.path() / name;
    write_bytes(p, bytes);
    return p;
  }
  Answer import(const fs::path& p) { return h.call("import_company_logo", Json{{"sourcePath", p.string()}}.dump()); }
};

std::string error_text(const Answer& a) { return a.ok ? "<ok> " + a.json : Json::parse(a.json).get<std::string>(); }

// A 1 x 1, 16-bit BMP with bit-field masks whose info header is `header` bytes long, followed at
// once by its one row of pixels.
std::string bit_field_bmp(uint32_t header) {
  std::string b(14 + header + 4, '\0');
  auto put = [&](std::size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 14 + header, 4);  // where the pixels start
  put(14, header, 4);
  put(18, 1, 4), put(22, 1, 4);  // width, height
  put(26, 1, 2), put(28, 16, 2);  // planes, bits per pixel
  put(30, 3, 4);  // bit fields
  return b;
}

TEST(CompanyLogo, DecodesEveryFormatByContentAndStoresPng) {
  struct Case {
    std::string name;
    std::string bytes;
    uint32_t width, height;
  } cases[] = {
      {"logo.png", test::encoded_image(".png", 7, 5), 7, 5},
      {"logo.JPG", test::encoded_image(".jpg", 9, 4), 9, 4},
      {"logo.webp", test::encoded_image(".webp", 6, 6), 6, 6},
      {"logo.bmp", test::encoded_image(".bmp", 3, 8), 3, 8},
      {"logo.gif", test::gif_image(5, 4, 1, 1, 2, 2), 5, 4},
      {"jpeg-inside.png", test::encoded_image(".jpg", 10, 2), 10, 2},
      {"progressive.jpg", test::repeated_scans_jpeg(test::test_card(12, 6), 0), 12, 6},
      {"scans.jpg", test::repeated_scans_jpeg(test::test_card(12, 6), 80), 12, 6},
      {"trailing.png", test::png_with_trailing_data(32), 1, 1},
  };
  for (const auto& c : cases) {
    LogoHarness s;
    auto a = s.import(s.source(c.name, c.bytes));
    ASSERT_TRUE(a.ok) << c.name << ": " << a.json;
    Json expected = {{"path", s.logo.string()}, {"fileName", "company-logo.png"}, {"mimeType", "image/png"},
                     {"width", c.width},        {"height", c.height}};
    EXPECT_EQ(Json::parse(a.json), expected) << c.name;
    EXPECT_EQ(read_bytes(s.logo).substr(0, 4), "\x89PNG") << c.name;
    auto stored = decode_logo_image(read_bytes(s.logo));
    ASSERT_TRUE(stored) << c.name << ": " << stored.error();
    EXPECT_EQ(stored->width, c.width) << c.name;
    EXPECT_EQ(stored->height, c.height) << c.name;
  }
}

// The stored PNG keeps the decoded channels and bit depth: grey, grey and alpha, RGB, RGBA, 8 and 16 bits.
TEST(CompanyLogo, StoredPngKeepsThePixelLayout) {
  for (int channels = 1; channels <= 4; ++channels) {
    for (int bits : {8, 16}) {
      DecodedImage image{3, 2, channels, bits, {}};
      for (std::size_t i = 0; i < 3u * 2u * channels * (bits / 8); ++i) image.pixels.push_back(static_cast<uint8_t>(i * 37));
      LogoHarness s;
      ASSERT_TRUE(s.import(s.source("l.png", encode_png(image).value())).ok) << channels << "/" << bits;
      auto stored = decode_logo_image(read_bytes(s.logo));
      ASSERT_TRUE(stored) << stored.error();
      EXPECT_EQ(stored->channels, channels);
      EXPECT_EQ(stored->bits, bits);
      EXPECT_EQ(stored->pixels, image.pixels) << channels << "/" << bits;
    }
  }
}

TEST(CompanyLogo, GifFirstFrameSitsOnTransparentScreen) {
  LogoHarness s;
  ASSERT_TRUE(s.import(s.source("g.gif", test::gif_image(4, 3, 2, 1, 2, 2))).ok);
  auto m = decode_logo_image(read_bytes(s.logo));
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->channels, 4);
  ASSERT_EQ(m->pixels.size(), 4u * 3u * 4u);
  auto px = [&](int row, int col) {
    const uint8_t* p = m->pixels.data() + (row * 4 + col) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  const std::vector<int> clear{0, 0, 0, 0}, red{255, 0, 0, 255};
  EXPECT_EQ(px(0, 0), clear);
  EXPECT_EQ(px(1, 2), red);
  EXPECT_EQ(px(2, 3), red);
  EXPECT_EQ(px(2, 1), clear);
}

TEST(CompanyLogo, RefusalsKeepTheEarlierLogo) {
  LogoHarness s;
  ASSERT_TRUE(s.import(s.source("first.png", test::encoded_image(".png", 2, 2))).ok);
  const std::string earlier = read_bytes(s.logo);
  fs::create_directories(s.tmp.path() / "folder.png");
  // The kernel calls it a regular file of no size, and it gives 8 bytes for every page of the
  // address space when read.
  fs::create_symlink("/proc/self/pagemap", s.tmp.path() / "pagemap.png");
  std::string big(10 * 1024 * 1024, 'x');
  big[0] = 'B', big[1] = 'M';

  const std::string ext = "Validation error: Company logo must be a PNG, JPG, WebP, BMP, or GIF image.";
  struct Case {
    fs::path path;
    std::string message;  // the whole text, or its start when it ends with ": "
  } cases[] = {
      {s.source("logo.tiff", "II*\0"), ext},
      {s.source("logo", "x"), ext},
      {s.source(".png", "x"), ext},
      {s.tmp.path() / "missing.png", "File not found: Company logo not found: No such file or directory (os error 2)"},
      {s.tmp.path() / "folder.png", "Validation error: Company logo path is not a file."},
      {s.tmp.path() / "pagemap.png", "Validation error: Company logo path is not a file."},
      {s.source("exact.bmp", big), "Validation error: Could not decode logo image: "},
      {s.source("over.bmp", big + "x"), "Validation error: Company logo must be smaller than 10 MB."},
      {s.source("tiff-inside.png", std::string("II*\0", 4)),
       "Validation error: Could not decode logo image: The image format could not be determined"},
      {s.source("huge.png", test::png_header_only(60000, 60000)),
       "Validation error: Could not decode logo image: image of 60000 x 60000 pixels exceeds the decoding memory limit"},
      {s.source("huge.gif", test::gif_image(60000, 60000, 0, 0, 1, 1)),
       "Validation error: Could not decode logo image: image of 60000 x 60000 pixels exceeds the decoding memory limit"},
      {s.source("bigframe.gif", test::gif_image(1, 1, 0, 0, 1, 1).replace(24, 4, "\x60\xea\x60\xea")),
       "Validation error: Could not decode logo image: image of 60000 x 60000 pixels exceeds the decoding memory limit"},
      {s.source("cut.png", test::encoded_image(".png", 50, 50).substr(0, 60)), "Validation error: Could not decode logo image: "},
      // Each repeat of the scan costs the decoder a pass over the image: minutes for a small file.
      {s.source("scans.jpg", test::repeated_scans_jpeg(test::test_card(64, 64), 120)),
       "Validation error: Could not decode logo image: JPEG: too many progressive scans"},
      // A pixel and 128 MB of zeros behind it in 125 KB: libpng would inflate it all to check it.
      {s.source("trailing.png", test::png_with_trailing_data(128u << 20)),
       "Validation error: Could not decode logo image: PNG: image data runs on past the image"},
      {s.source("cut.gif", test::gif_image(3, 3, 0, 0, 3, 3).substr(0, 30)), "Validation error: Could not decode logo image: GIF: "},
      // Its three masks would run past the end of the file.
      {s.source("short-masks.bmp", bit_field_bmp(44)), "Validation error: Could not decode logo image: BMP header is truncated"},
  };
  for (const auto& c : cases) {
    std::string got = error_text(s.import(c.path));
    if (c.message.ends_with(": "))
      EXPECT_EQ(got.rfind(c.message, 0), 0u) << c.path << ": " << got;
    else
      EXPECT_EQ(got, c.message) << c.path;
    EXPECT_EQ(read_bytes(s.logo), earlier) << c.path;
  }
  EXPECT_EQ(error_text(s.import(s.tmp.path() / std::string("a\0b.png", 7))),
            "File not found: Company logo not found: file name contained an unexpected NUL byte");
}

// The path turns from a small logo into one over the limit and back as the imports run: whichever
// file the import opened is the one whose size it checked.
TEST(CompanyLogo, ALogoSwappedInAfterTheSizeCheckIsRefused) {
  LogoHarness s;
  const fs::path small = s.source("small.bmp", test::bmp_bytes(test::test_card(4, 4)));
  const fs::path big = s.source("big.bmp", test::bmp_bytes(test::test_card(2000, 1800)));
  ASSERT_GT(fs::file_size(big), kMaxLogoFileBytes);
  const fs::path logo = s.tmp.path() / "logo.bmp", next = s.tmp.path() / "next.bmp";
  fs::create_symlink(small, logo);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (bool to_big = true; !done; to_big = !to_big) {
      std::error_code ec;
      fs::create_symlink(to_big ? big : small, next, ec);
      fs::rename(next, logo, ec);
    }
  });
  int small_ones = 0, refused = 0;
  // A loaded machine can leave the swapper off the processor for a whole run of imports: the
  // imports go on until both files have been met, within a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  const auto both_met = [&] { return small_ones > 0 && refused > 0; };
  for (int i = 0; i < 300 || (!both_met() && std::chrono::steady_clock::now() < deadline); ++i) {
    Answer a = s.import(logo);
    if (!a.ok) {
      EXPECT_EQ(error_text(a), "Validation error: Company logo must be smaller than 10 MB.");
      ++refused;
      continue;
    }
    EXPECT_EQ(Json::parse(a.json)["width"], 4) << "an import past the size limit went through";
    ++small_ones;
  }
  done = true;
  swapper.join();
  EXPECT_GT(small_ones, 0);
  EXPECT_GT(refused, 0);
}

// The window's thread dispatches every command: a large logo decodes and encodes on a worker while
// that thread goes on answering short commands, and the answer is the one it always was.
TEST(CompanyLogo, LargeLogoDecodesOffTheDispatchingThread) {
  LogoHarness s;
  const fs::path source = s.source("big.png", test::encoded_image(".png", 2400, 1600));
  const auto caller = std::this_thread::get_id();
  std::promise<std::pair<Answer, std::thread::id>> imported;
  s.h.dispatcher.dispatch("import_company_logo", Json{{"sourcePath", source.string()}}.dump(),
                          [&](Answer a) { imported.set_value({std::move(a), std::this_thread::get_id()}); });
  std::optional<std::thread::id> quick_thread;
  s.h.dispatcher.dispatch("get_setting", R"({"key":"companyName"})", [&](Answer) { quick_thread = std::this_thread::get_id(); });
  EXPECT_EQ(quick_thread, caller) << "a short command answers at once on the dispatching thread";
  auto [answer, where] = imported.get_future().get();
  EXPECT_NE(where, caller);
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(Json::parse(answer.json), (Json{{"path", s.logo.string()}, {"fileName", "company-logo.png"}, {"mimeType", "image/png"},
                                             {"width", 2400}, {"height", 1600}}));
}

TEST(CompanyLogo, DeleteRemovesAndToleratesNoLogo) {
  LogoHarness s;
  EXPECT_EQ(s.h.call("delete_company_logo", "{}").json, "null");
  ASSERT_TRUE(s.import(s.source("l.png", test::encoded_image(".png", 2, 2))).ok);
  EXPECT_EQ(s.h.call("delete_company_logo", "{}").json, "null");
  EXPECT_FALSE(fs::exists(s.logo));
}

// Cut-off files of every format fail with the decode message; none crashes the process.
TEST(CompanyLogo, EveryTruncationFailsCleanly) {
  LogoHarness s;
  const std::pair<const char*, std::string> images[] = {
      {"t.png", test::encoded_image(".png", 40, 30)},  {"t.jpg", test::encoded_image(".jpg", 40, 30)},
      {"t.webp", test::encoded_image(".webp", 40, 30)}, {"t.bmp", test::encoded_image(".bmp", 40, 30)},
      {"t.gif", test::gif_image(40, 30, 3, 2, 20, 10)},
  };
  for (const auto& [name, bytes] : images) {
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 64) {
      Answer a = s.import(s.source(name, bytes.substr(0, cut)));
      if (!a.ok)
        EXPECT_EQ(error_text(a).rfind("Validation error: Could not decode logo image: ", 0), 0u) << name << " cut " << cut;
    }
  }
}

// Seeds of every format with bytes changed at random, header fields set to edge values most of
// all: each decodes to an image whose pixels fill it exactly, or is refused. Under the sanitizers
// this also shows that no decoder reads outside the file.
TEST(CompanyLogo, MutatedImagesDecodeWholeOrAreRefused) {
  std::string bit_fields = bit_field_bmp(40);
  bit_fields.insert(54, std::string("\x00\x7c\x00\x00\xe0\x03\x00\x00\x1f\x00\x00\x00", 12));  // 5-5-5 masks
  bit_fields[10] = 66;  // the pixels now start after them
  const std::pair<const char*, std::string> seeds[] = {
      {"png", test::encoded_image(".png", 7, 5)},   {"jpg", test::encoded_image(".jpg", 7, 5)},
      {"webp", test::encoded_image(".webp", 7, 5)}, {"bmp", test::encoded_image(".bmp", 7, 5)},
      {"bit-field bmp", bit_fields},                {"gif", test::gif_image(7, 5, 1, 1, 4, 3)},
  };
  const uint32_t edges[] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 40, 44, 52, 56, 64, 108, 124, 0xff, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff};
  std::mt19937 rng(20261219);  // the same changes every run
  for (const auto& [name, seed] : seeds) {
    ASSERT_TRUE(decode_logo_image(seed)) << name;
    for (int round = 0; round < 2000; ++round) {
      std::string bytes = seed;
      for (int changes = 1 + static_cast<int>(rng() % 3); changes > 0 && !bytes.empty(); --changes) {
        switch (rng() % 3) {
          case 0: {  // a header field of 1, 2 or 4 bytes set to an edge value
            const std::size_t at = rng() % std::min<std::size_t>(bytes.size(), 64);
            const uint32_t v = edges[rng() % std::size(edges)];
            for (std::size_t i = 0, n = std::size_t{1} << (rng() % 3); i < n && at + i < bytes.size(); ++i)
              bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
            break;
          }
          case 1: bytes[rng() % bytes.size()] = static_cast<char>(rng()); break;
          default: bytes.resize(rng() % bytes.size()); break;  // cut short
        }
      }
      // A copy of its own size: a cut-short string keeps its storage, where a read past its end
      // would go unseen.
      const std::string file(bytes.begin(), bytes.end());
      auto image = decode_logo_image(file);
      if (!image) continue;
      EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * image->channels * (image->bits / 8))
          << name << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kv
