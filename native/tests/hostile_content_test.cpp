// Pages built to run for ever or to take all the memory there is: every road that draws or reads
// the page ends within the work limits with a clear error or the page's other content, the other
// documents stay as they were, and what only copies the file (export, the project archive) works.
#include <gtest/gtest.h>

#include <functional>

#include "pdf/mupdf_bridge.h"
#include "pdf/mupdf_doc.h"
#include "protocol/page_image_protocol.h"
#include "raw_pdf.h"
#include "file_bytes.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCutShort = "Page 0 took too long or too much memory to draw";
const std::string kText = "BT /F1 24 Tf 72 700 Td (Hostile page text) Tj ET\n";

// Limits small enough that each case reaches them at once; the defaults come back afterwards.
struct SmallWorkLimits {
  SmallWorkLimits() { mupdf_set_work_limits(400, 64 << 20); }
  ~SmallWorkLimits() { mupdf_set_work_limits(0, 0); }
};

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Forms each drawing the next one twice, `depth` levels: 2^depth draws of one line.
test::RawPage doubling_forms(int depth) {
  test::RawPage page;
  page.content = kText + "/N Do\n";
  page.resources = "<< /Font << /F1 5 0 R >> /XObject << /N 6 0 R >> >>";
  for (int d = 0; d < depth; ++d)
    page.objects[6 + d] = test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /N " +
                                               std::to_string(7 + d) + " 0 R >> >>",
                                           "/N Do /N Do");
  page.objects[6 + depth] = test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "10 10 m 20 20 l S");
  return page;
}

// The page's text and one image drawn over it; the image's stream is `image`.
test::RawPage page_with_image(const std::string& image) {
  test::RawPage page;
  page.content = kText + "q 500 0 0 500 50 100 cm /Im0 Do Q\n";
  page.resources = "<< /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> >>";
  page.objects[6] = image;
  return page;
}

std::string image_dict(int width, int height, const std::string& more) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " " + more;
}

// A JPEG 2000 codestream whose size marker declares width x height (one grey component) and
// whose one tile holds no data.
std::string jpx_codestream(uint32_t width, uint32_t height) {
  auto be = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  std::string siz = "\xff\x51" + be(41, 2) + be(0, 2) + be(width, 4) + be(height, 4) + be(0, 8) + be(width, 4) +
                    be(height, 4) + be(0, 8) + be(1, 2) + std::string("\x07\x01\x01", 3);
  std::string cod("\xff\x52\x00\x0c\x00\x00\x00\x01\x00\x05\x04\x04\x00\x00", 14);
  std::string qcd("\xff\x5c\x00\x04\x40\x40", 6);
  std::string sot = "\xff\x90" + be(10, 2) + be(0, 2) + be(14, 4) + std::string("\x00\x01", 2);
  return "\xff\x4f" + siz + cod + qcd + sot + "\xff\x93\xff\xd9";
}

// An embedded JBIG2 stream: a page of width x height and an end of page.
std::string jbig2_page(uint32_t width, uint32_t height) {
  auto be = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  auto segment = [&](uint32_t number, int type, const std::string& data) {
    return be(number, 4) + static_cast<char>(type) + std::string("\x00\x01", 2) + be(data.size(), 4) + data;
  };
  const std::string info = be(width, 4) + be(height, 4) + be(0, 8) + std::string("\x00\x00\x00", 3);
  const std::string region = be(width, 4) + be(height, 4) + be(0, 8) + std::string(1, '\0') + std::string(1, '\0') +
                             std::string("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8) + std::string(20, '\0');
  return segment(0, 48, info) + segment(1, 38, region) + segment(2, 49, "");
}

struct Case {
  const char* name;
  std::function<test::RawPage()> page;
};

// The page filled with a tiling pattern of one dot in a cell of `step` points.
test::RawPage tiled(const std::string& step) {
  test::RawPage page;
  page.content = kText + "/Pattern cs /P0 scn 0 0 612 792 re f\n";
  page.resources = "<< /Font << /F1 5 0 R >> /Pattern << /P0 6 0 R >> >>";
  page.objects[6] = test::pdf_stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep " + step +
                                         " /YStep " + step + " /Resources << >>",
                                     "0 0 0.5 0.5 re f");
  return page;
}

const Case kCases[] = {
    {"forms drawing the next one twice, 40 levels", [] { return doubling_forms(40); }},
    {"a tiling pattern of 10^15 cells", [] { return tiled("0.00001"); }},
    {"a million nested q", [] {
       test::RawPage page;
       page.content = kText + repeated("q ", 1000000) + "0 0 m 100 100 l S " + repeated("Q ", 1000000);
       return page;
     }},
    {"a Flate image of 20000 x 20000 from 40 KB", [] {
       return page_with_image(test::pdf_stream(image_dict(20000, 20000, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
                                               test::deflated(std::string(40 << 20, '\0'))));
     }},
    {"a JPEG 2000 image declaring 60000 x 60000", [] {
       return page_with_image(test::pdf_stream(image_dict(60000, 60000, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode"),
                                               jpx_codestream(60000, 60000)));
     }},
    {"a JBIG2 page of 60000 x 60000", [] {
       return page_with_image(test::pdf_stream(image_dict(60000, 60000, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode"),
                                               jbig2_page(60000, 60000)));
     }},
};

std::string error_text(const Answer& a) { return a.ok ? "<ok> " + a.json.substr(0, 80) : Json::parse(a.json).get<std::string>(); }

int status_of(AppState& state, const std::string& route) {
  return handle_page_image_request(state, "korvanel://localhost" + route, "application/x-mupdf-rgba").status;
}

TEST(HostileContent, EveryRoadThroughAPageBuiltToExhaustTheRendererEndsWithinTheLimits) {
  SmallWorkLimits limits;
  test::TempDir tmp;
  test::Harness h(tmp.path() / "data");
  ASSERT_TRUE(h.call("open_file", Json{{"id", "good"}, {"path", test::fixture("letter.pdf")}}.dump()).ok);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = tmp.path() / "hostile.pdf";
    test::write_bytes(pdf, test::raw_pdf(c.page()));

    // The drawing fails, each time, with what cut it short.
    auto doc = MuPdfDoc::open(pdf.string());
    ASSERT_TRUE(doc);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto rgba = (*doc)->render_page_rgba(0, 1.0f);
      ASSERT_FALSE(rgba);
      EXPECT_EQ(rgba.error().message(), std::string("PDF operation failed: ") + kCutShort);
    }
    auto png = (*doc)->render_page_to_buffer(0, 0.2f);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().message(), std::string("PDF operation failed: ") + kCutShort);

    ASSERT_EQ(h.call("open_file", Json{{"id", "h"}, {"path", pdf.string()}}.dump()).json, "1");
    for (const char* route : {"/rgba/page/h/0.png?zoom=3", "/page/h/0.png?zoom=0.2",
                              "/rgba/tile/h/0.png?zoom=3&x=0&y=500&w=256&h=256", "/tile/h/0.png?zoom=2&x=0&y=0&w=256&h=256"})
      EXPECT_EQ(status_of(h.state, route), 404) << route;

    // Reading the text does not decode images: their pages keep their text.
    const std::string text = error_text(h.call("extract_page_text", R"({"id":"h","pageIdx":0})"));
    const bool images_only = std::string(c.name).find("image") != std::string::npos;
    if (images_only) {
      EXPECT_EQ(text, "<ok> \"Hostile page text\\n\\n\"");
    }
    h.call("extract_region_text", R"({"id":"h","pageIdx":0,"x":0,"y":0,"width":900,"height":600,"zoom":3})");
    h.call("search_page", R"({"id":"h","pageIdx":0,"query":"hostile"})");
    Answer ingested = h.call("ingest_file", Json{{"id", "h"}, {"path", pdf.string()}}.dump());
    EXPECT_TRUE(ingested.ok) << ingested.json;
    EXPECT_EQ(error_text(h.call("detect_count_candidates",
                                R"({"id":"h","pageIdx":0,"x":150,"y":150,"width":60,"height":60,"zoom":3,"minScore":0.62})")),
              std::string("PDF operation failed: ") + kCutShort);

    // Copying the page draws nothing.
    const std::string out = (tmp.path() / "out.pdf").string();
    Answer exported = h.call("export_pdf", Json{{"sourcePath", pdf.string()}, {"outputPath", out}, {"pageIndices", {0}},
                                                {"markups", Json::object()}, {"legend", nullptr}, {"includeAreaLabels", true}}
                                               .dump());
    EXPECT_TRUE(exported.ok) << exported.json;

    // The good document is untouched.
    EXPECT_EQ(status_of(h.state, "/rgba/page/good/0.png?zoom=1"), 200);
    EXPECT_EQ(h.value("extract_page_text", R"({"id":"good","pageIdx":0})").get<std::string>().substr(0, 6), "Page 1");
  }
}

// The limits are for each page's work, not for the process: many ordinary pages in a row, and a
// good page right after a page that was cut short, draw as before; so does a fine hatch.
TEST(HostileContent, PagesWithinTheLimitsDrawAfterOneThatWasCutShort) {
  SmallWorkLimits limits;
  test::TempDir tmp;
  const fs::path pdf = tmp.path() / "hostile.pdf";
  test::write_bytes(pdf, test::raw_pdf(doubling_forms(40)));
  const fs::path hatched = tmp.path() / "hatched.pdf";
  test::write_bytes(hatched, test::raw_pdf(tiled("2")));
  auto hostile = MuPdfDoc::open(pdf.string());
  auto good = MuPdfDoc::open(test::fixture("letter.pdf"));
  auto hatch = MuPdfDoc::open(hatched.string());
  ASSERT_TRUE(hostile && good && hatch);
  // A fine hatch over the whole sheet: 2 pt cells at zoom 3.
  EXPECT_TRUE((*hatch)->render_page_rgba(0, 3.0f));
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE((*hostile)->render_page_rgba(0, 1.0f));
    for (int page = 0; page < (*good)->page_count(); ++page) {
      auto drawn = (*good)->render_page_rgba(page, 1.0f);
      ASSERT_TRUE(drawn) << drawn.error().message();
      EXPECT_EQ(drawn->width, 612u);
    }
  }
}

// With the limits as they are: a pattern of 21 million cells (0.15 pt on a letter page, as many as
// a 0.5 pt hatch over a 36 x 24 in sheet drawn whole) draws, as MuPDF alone draws it.
TEST(HostileContent, AFinePatternOverAWholeSheetDraws) {
  test::TempDir tmp;
  const fs::path hatched = tmp.path() / "hatched.pdf";
  test::write_bytes(hatched, test::raw_pdf(tiled("0.15")));
  auto hatch = MuPdfDoc::open(hatched.string());
  ASSERT_TRUE(hatch);
  auto drawn = (*hatch)->render_page_rgba(0, 0.5f);
  EXPECT_TRUE(drawn) << drawn.error().message();
}

// A page tree of one chain of `depth` levels (objects 10 onwards) above its one page.
std::string page_chain(int depth) {
  test::RawPage page;
  page.content = kText;
  page.objects[1] = "<< /Type /Catalog /Pages 10 0 R >>";
  page.objects[3] = "<< /Type /Page /Parent " + std::to_string(9 + depth) +
                    " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>";
  for (int i = 0; i < depth; ++i)
    page.objects[10 + i] = "<< /Type /Pages /Kids [" + std::to_string(i + 1 < depth ? 11 + i : 3) + " 0 R] /Count 1" +
                           (i ? " /Parent " + std::to_string(9 + i) + " 0 R" : std::string()) + " >>";
  return test::raw_pdf(page);
}

// MuPDF fails a page a few hundred levels down, after a search whose time grows with the square
// of the depth: a tree deeper than any real one is refused when the file opens.
TEST(HostileContent, PageTreesDeeperThanAThousandLevelsAreRefusedAtOpening) {
  test::TempDir tmp;
  for (const auto& [depth, opens] : {std::pair{50, true}, std::pair{1001, false}, std::pair{100000, false}}) {
    SCOPED_TRACE(depth);
    const fs::path pdf = tmp.path() / "chain.pdf";
    test::write_bytes(pdf, page_chain(depth));
    auto doc = MuPdfDoc::open(pdf.string());
    ASSERT_EQ(static_cast<bool>(doc), opens);
    if (opens) {
      EXPECT_TRUE((*doc)->render_page_rgba(0, 1.0f));
    } else {
      EXPECT_EQ(doc.error().message(), "PDF operation failed: Failed to open document (error code: 2)");
    }
  }
}

}  // namespace
}  // namespace kv
