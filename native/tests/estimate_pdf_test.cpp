#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "estimate/estimate_engine.h"
#include "estimate/estimate_inputs.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Standard output of a shell command line (paths in it are our own temporary ones).
std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The PDF's text as MuPDF's structured text sees it: one entry per line, pages split at "\f".
std::vector<std::vector<std::string>> pages_of(const std::vector<uint8_t>& pdf, const fs::path& scratch) {
  fs::path file = scratch / "read-back.pdf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  std::string text = output_of("mutool draw -q -F txt -o - '" + file.string() + "' 2>/dev/null");
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (char c : text) {
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == '\n') {
      if (!line.empty()) pages.back().push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

bool has_line(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

std::vector<std::string> all_lines(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::string> out;
  for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}

EstimateItem item(std::string group, double total, std::string description = "thing") {
  EstimateItem i;
  i.description = std::move(description);
  i.quantity = 1;
  i.price = total;
  i.total = total;
  i.group = std::move(group);
  return i;
}

EstimateData estimate(std::vector<EstimateItem> items) {
  EstimateData d;
  d.company.name = "Acme $x$ #set";
  d.job.estimate_number = "E-7";
  d.job.date = "2026-12-18";
  d.job.client_name = "Ann";
  d.job.client_company = "Interior #strong[x]";
  d.job.description = "Kitchen";
  d.items = std::move(items);
  return d;
}

class EstimatePdf : public ::testing::Test {
 protected:
  void SetUp() override {
    auto prepared = prepare_estimate_engine(test::resource_dir());
    ASSERT_TRUE(prepared) << prepared.error().message();
    engine = std::move(*prepared);
    engine.work_root = work.path();
  }
  std::vector<std::vector<std::string>> compile(const EstimateData& data, const std::optional<LogoAsset>& logo = std::nullopt) {
    auto pdf = compile_estimate_pdf(engine, build_typst_inputs(data, logo ? std::optional<std::string>(logo->file_name) : std::nullopt), logo);
    EXPECT_TRUE(pdf) << pdf.error().message();
    if (!pdf) return {};
    last_pdf = *pdf;
    return pages_of(*pdf, scratch.path());
  }
  test::TempDir work, scratch;
  EstimateEngine engine;
  std::vector<uint8_t> last_pdf;
};

TEST_F(EstimatePdf, GroupsAreNumberedInTheOrderFirstMet) {
  auto lines = all_lines(compile(estimate({item("A", 1), item("", 2), item("A", 3), item("B", 4)})));
  auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
  for (const char* s : {"01", "A", "1.1", "1.2", "02", "Items", "2.1", "03", "B", "3.1"}) EXPECT_TRUE(has_line(lines, s)) << s;
  EXPECT_LT(at("01"), at("1.1"));
  EXPECT_LT(at("1.2"), at("02"));
  EXPECT_LT(at("2.1"), at("03"));
  EXPECT_FALSE(has_line(lines, "1.3"));
  EXPECT_TRUE(has_line(lines, "$4.00"));  // group A's total: 1 + 3
}

TEST_F(EstimatePdf, MoneyAndTextsPrintAsTheyAre) {
  auto lines = all_lines(compile(estimate({item("G", 1234.5), item("G", 0), item("G", 1000000), item("G", -123.45),
                                           item("G", -0.001, "Interior #strong[x]")})));
  for (const char* s : {"$1,234.50", "$0.00", "$1,000,000.00", "$\u2212123.45", "Interior #strong[x]", "Acme $x$ #set"})
    EXPECT_TRUE(has_line(lines, s)) << s;
  for (const auto& l : lines) EXPECT_EQ(l.find("\u22120.00"), std::string::npos) << l;
}

TEST_F(EstimatePdf, QuantityUnitAndClientLines) {
  auto data = estimate({item("G", 1), item("G", 2)});
  data.items[0].quantity = 2.3456;
  data.items[1].quantity_display = "3 boxes #x";
  data.items[1].unit = "SF";
  struct Case {
    const char* city;
    const char* state;
    const char* zip;
    const char* line;  // null: no city line
  } cases[] = {{"Austin", "", "78701", "Austin 78701"}, {"Austin", "TX", "78701", "Austin, TX 78701"}, {"", "", "", nullptr}};
  for (const auto& c : cases) {
    data.job.client_city = c.city;
    data.job.client_state = c.state;
    data.job.client_zip = c.zip;
    auto lines = all_lines(compile(data));
    for (const char* s : {"2.35", "EA", "3 boxes #x", "SF"}) EXPECT_TRUE(has_line(lines, s)) << s;
    auto client = std::find(lines.begin(), lines.end(), "CLIENT");
    ASSERT_NE(client, lines.end());
    // The client block: its title, then the name and the company (the address is empty).
    EXPECT_EQ(*(client + 1), "Ann");
    EXPECT_EQ(*(client + 2), "Interior #strong[x]");
    EXPECT_EQ(*(client + 3), c.line ? c.line : "#") << "after the client block comes the table";
  }
}

// The right edges of every character `c` on the first page, as MuPDF places them.
std::vector<double> right_edges_of(const std::vector<uint8_t>& pdf, const fs::path& scratch, char c) {
  fs::path file = scratch / "edges.pdf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  std::string xml = output_of("mutool draw -q -F stext -o - '" + file.string() + "' 1 2>/dev/null");
  const std::regex glyph(std::string(R"(<char quad="[-\d.]+ [-\d.]+ ([-\d.]+) [^"]*"[^>]* c=")") + c + "\"");
  std::vector<double> edges;
  for (std::sregex_iterator it(xml.begin(), xml.end(), glyph), end; it != end; ++it) edges.push_back(std::stod((*it)[1]));
  return edges;
}

TEST_F(EstimatePdf, LongWordsWrapInsideTheirColumn) {
  // A part number with no blank in the description, and one in the client name: both wrap in
  // their own column instead of running over the figures and the blocks beside them.
  auto data = estimate({item("G", 9.99, "Part " + std::string(150, 'Z'))});
  data.job.client_name = std::string(60, 'Z');
  auto lines = all_lines(compile(data));
  EXPECT_TRUE(has_line(lines, "$9.99"));
  auto edges = right_edges_of(last_pdf, scratch.path(), 'Z');
  ASSERT_EQ(edges.size(), 210u) << "every character is printed";
  // US letter, 0.55in margins: the description column (3.6 of 7.2 parts) ends at 306pt, and the
  // client block is the last of the title row, inside the right margin at 572.4pt.
  const double description_end = 39.6 + 532.8 * 3.6 / 7.2;
  for (double x : edges) EXPECT_LE(x, 572.4);
  EXPECT_EQ(std::count_if(edges.begin(), edges.end(), [&](double x) { return x > description_end; }), 60)
      << "only the client name's characters lie right of the description column";
}

TEST_F(EstimatePdf, NamesInScriptsBeyondLatinPrintAsText) {
  // Each name's characters come back from the page: a glyph missing from every bundled face prints
  // as the same empty box, which reads back as one character repeated. Right-to-left and
  // reordering scripts read back in the order MuPDF sees them on the page.
  struct Case {
    const char* name;
    const char* reads;
  } cases[] = {
      {"混凝土楼板", "混凝土楼板"},          // Chinese
      {"コンクリート壁", "コンクリート壁"},  // Japanese
      {"한국어 벽", "한국어 벽"},            // Korean
      {"ไทย", "ไทย"},                        // Thai
      {"בטון", "ןוטב"},                      // Hebrew
      {"हिन्दी", "िहन्दी"},                  // Devanagari
      {"Трубы", "Трубы"},                    // Cyrillic
  };
  std::vector<EstimateItem> items;
  for (const auto& c : cases) items.push_back(item("G", 1, c.name));
  auto data = estimate(items);
  data.company.name = "株式会社 東京";
  // A line may hold the row id, the name and the figures run together: look inside each.
  std::string text;
  for (const auto& l : all_lines(compile(data))) text += l + "\n";
  for (const auto& c : cases) EXPECT_NE(text.find(c.reads), std::string::npos) << c.name;
  EXPECT_NE(text.find("株式会社 東京"), std::string::npos);
}

TEST_F(EstimatePdf, OnlyTheBundledFontsAreEmbedded) {
  // Characters none of the bundled faces has must not pull in another font.
  compile(estimate({item("Snow \u2603 \u6f22 \u2230", 1, "\u2318 key")}));
  fs::path file = scratch.path() / "fonts.pdf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(last_pdf.data()), last_pdf.size());
  std::istringstream listing(output_of("pdffonts '" + file.string() + "' | tail -n +3"));
  const std::regex bundled(
      R"([A-Z]{6}\+(Inter-(Regular|Italic|Medium|Bold)(-Identity-H)?|DejaVu(Serif|Sans)(-Bold)?|DroidSansFallback|NanumGothic|Lohit-Devanagari|Loma))");
  int fonts = 0;
  for (std::string name; listing >> name; listing.ignore(1 << 10, '\n'), ++fonts) EXPECT_TRUE(std::regex_match(name, bundled)) << name;
  EXPECT_GE(fonts, 3);
}

TEST_F(EstimatePdf, TaxRowsOnlyAboveHalfACent) {
  struct Case {
    double tax;
    std::optional<double> percent;
    const char* tax_label;  // null: no subtotal or tax row
  } cases[] = {{0.004, 8.25, nullptr}, {50, 8.25, "Tax (8.25%)"}, {50, 0, "Tax"}, {50, std::nullopt, "Tax"}};
  for (const auto& c : cases) {
    auto data = estimate({item("G", 10)});
    data.totals = {100, -10, c.tax, 140};
    data.company.tax_percent = c.percent;
    auto lines = all_lines(compile(data));
    EXPECT_EQ(has_line(lines, "Subtotal"), c.tax_label != nullptr) << c.tax;
    if (c.tax_label) {
      EXPECT_TRUE(has_line(lines, c.tax_label)) << c.tax_label;
      EXPECT_TRUE(has_line(lines, "$90.00"));  // items subtotal plus adjustments
    }
    EXPECT_TRUE(has_line(lines, "$140.00"));
  }
}

TEST_F(EstimatePdf, LongTablesRepeatTheColumnHeaderAndShortOnesFitOnePage) {
  std::vector<EstimateItem> items;
  for (int i = 0; i < 60; ++i) items.push_back(item("Group " + std::to_string(i / 5), i));
  auto pages = compile(estimate(items));
  ASSERT_GE(pages.size(), 2u);
  const std::vector<std::string> header{"#", "Description", "Quantity", "Unit", "Unit Price", "Total"};
  const std::regex row_id(R"(\d+\.\d+)");
  for (std::size_t p = 1; p < pages.size(); ++p) {
    bool has_rows = std::any_of(pages[p].begin(), pages[p].end(), [&](const std::string& l) { return std::regex_match(l, row_id); });
    if (!has_rows) {  // only the notes and totals went over: no header above them
      EXPECT_FALSE(has_line(pages[p], "Unit Price")) << "page " << p + 1;
      continue;
    }
    ASSERT_GE(pages[p].size(), header.size());
    EXPECT_EQ(std::vector<std::string>(pages[p].begin(), pages[p].begin() + header.size()), header) << "page " << p + 1;
  }
  for (const char* s : {"12", "Group 11", "12.1", "12.5"}) EXPECT_TRUE(has_line(all_lines(pages), s)) << s;

  pages = compile(estimate({}));
  ASSERT_EQ(pages.size(), 1u);
  for (const char* s : {"#", "Unit Price", "Notes", "Total", "$0.00", "Generated by korvanel.app"}) EXPECT_TRUE(has_line(pages[0], s)) << s;
  EXPECT_FALSE(has_line(pages[0], "01"));
}

TEST_F(EstimatePdf, TheLogoIsEmbeddedOnlyWhenGiven) {
  std::ifstream in(test::fixture("logo.png"), std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(png.empty());
  auto images = [&] {
    fs::path file = scratch.path() / "logo-check.pdf";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(last_pdf.data()), last_pdf.size());
    return output_of("pdfimages -list '" + file.string() + "' | tail -n +3 | wc -l");
  };
  compile(estimate({}), LogoAsset{"company-logo.png", png});
  EXPECT_EQ(images(), "1\n");
  compile(estimate({}));
  EXPECT_EQ(images(), "0\n");
}

TEST_F(EstimatePdf, CompileFailuresReportTheirErrorsAndLeaveNothingBehind) {
  struct Case {
    std::string source;
    std::string error;  // the start of the message
  } cases[] = {
      {"#let x = (\n", "Internal error: Typst compile failed: error: unclosed delimiter"},
      {"#image(\"../x.png\")\n",
       "Internal error: Typst compile failed: error: failed to load file (access denied) (hint: cannot read file outside of project root)"},
      // Absolute paths are taken inside the compile folder, never the machine's root.
      {"#read(\"/etc/hostname\")\n", "Internal error: Typst compile failed: error: file not found (searched at " +
                                         work.path().string() + "/korvanel-estimate-"},
  };
  for (const auto& c : cases) {
    engine.template_text = c.source;
    auto pdf = compile_estimate_pdf(engine, build_typst_inputs(estimate({}), std::nullopt), std::nullopt);
    ASSERT_FALSE(pdf) << c.source;
    EXPECT_EQ(pdf.error().message().substr(0, c.error.size()), c.error);
  }
  EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(EstimatePdf, CompilesAtOnceShareTheEngineAndLeaveNoFolders) {
  std::vector<std::thread> threads;
  std::vector<bool> ok(4, false);
  for (std::size_t i = 0; i < ok.size(); ++i)
    threads.emplace_back([&, i] {
      auto pdf = compile_estimate_pdf(engine, build_typst_inputs(estimate({item("A", double(i))}), std::nullopt), std::nullopt);
      ok[i] = pdf && pdf->size() > 4 && std::string(pdf->begin(), pdf->begin() + 4) == "%PDF";
    });
  for (auto& t : threads) t.join();
  for (bool b : ok) EXPECT_TRUE(b);
  EXPECT_TRUE(fs::is_empty(work.path()));
}

}  // namespace
}  // namespace kv
