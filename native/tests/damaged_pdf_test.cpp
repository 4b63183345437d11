// Damaged copies of the fixtures (bytes changed, cut short, the cross-reference offset broken,
// counts and lengths made huge, a block cut out) through every command that reads a PDF, in a
// process of their own: each process answers every line and ends normally. The bound is far above
// any run's time; it only tells a hang from an answer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "file_bytes.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string flipped(const std::string& original, std::mt19937& rng) {
  std::string d = original;
  const int n = 1 + static_cast<int>(rng() % 20);
  for (int i = 0; i < n; ++i) d[rng() % d.size()] = static_cast<char>(rng() & 0xff);
  return d;
}

std::string cut_short(const std::string& d, std::mt19937& rng) { return d.substr(0, rng() % d.size()); }

std::string broken_xref_offset(const std::string& original, std::mt19937& rng) {
  std::string d = original;
  auto at = d.rfind("startxref");
  if (at == std::string::npos) return flipped(d, rng);
  for (auto i = at + 9; i < d.size() && i < at + 20; ++i)
    if (d[i] >= '0' && d[i] <= '9') d[i] = static_cast<char>('0' + rng() % 10);
  return d;
}

// A few numbers of the file's objects (counts, lengths, offsets, references) made huge or negative.
std::string huge_numbers(const std::string& d, std::mt19937& rng) {
  // Digit runs after " ", "[" or "/" and before " ", "]" or ">": (start, length).
  std::vector<std::pair<std::size_t, std::size_t>> spots;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i < d.size(); ++i) {
    if (!digit(d[i]) || (d[i - 1] != ' ' && d[i - 1] != '[' && d[i - 1] != '/')) continue;
    std::size_t end = i;
    while (end < d.size() && digit(d[end])) ++end;
    if (end < d.size() && (d[end] == ' ' || d[end] == ']' || d[end] == '>')) spots.emplace_back(i, end - i);
    i = end;
  }
  if (spots.empty()) return flipped(d, rng);
  static const char* values[] = {"2147483647", "-1", "99999999999999999999", "0", "4294967296"};
  std::string out = d;
  std::size_t shift = 0;  // spots are taken in file order; each replacement moves the later ones
  std::vector<std::size_t> picks;
  for (int i = 0; i < 5; ++i) picks.push_back(rng() % spots.size());
  std::sort(picks.begin(), picks.end());
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  for (std::size_t p : picks) {
    const std::string v = values[rng() % 5];
    out.replace(spots[p].first + shift, spots[p].second, v);
    shift += v.size() - spots[p].second;
  }
  return out;
}

std::string block_cut_out(const std::string& d, std::mt19937& rng) {
  const std::size_t from = rng() % d.size(), len = 1 + rng() % 2000;
  return d.substr(0, from) + (from + len < d.size() ? d.substr(from + len) : "");
}

std::string commands_for(const std::string& id, const fs::path& pdf, const fs::path& out) {
  const std::string p = pdf.string(), i = "\"id\":\"" + id + "\"";
  return "open_file {" + i + ",\"path\":\"" + p + "\"}\n" +
         "get_page_dimensions {" + i + ",\"pageIdx\":0}\n" +
         "get_pdf_outline {" + i + "}\n" +
         "GET korvanel://localhost/rgba/page/" + id + "/0.png?zoom=1\n" +
         "GET korvanel://localhost/page/" + id + "/0.png?zoom=0.5\n" +
         "GET korvanel://localhost/rgba/tile/" + id + "/0.png?zoom=2&x=0&y=0&w=256&h=256\n" +
         "extract_page_text {" + i + ",\"pageIdx\":0}\n" +
         "extract_region_text {" + i + ",\"pageIdx\":0,\"x\":0,\"y\":0,\"width\":600,\"height\":600,\"zoom\":3}\n" +
         "search_page {" + i + ",\"pageIdx\":0,\"query\":\"a\"}\n" +
         "search_document {" + i + ",\"query\":\"e\"}\n" +
         "export_pdf {\"sourcePath\":\"" + p + "\",\"outputPath\":\"" + out.string() +
         "\",\"pageIndices\":[0],\"markups\":{},\"legend\":null,\"includeAreaLabels\":true}\n";
}

TEST(DamagedPdf, EveryCommandAnswersAndTheProcessLives) {
  test::TempDir tmp;
  using Mutation = std::string (*)(const std::string&, std::mt19937&);
  const std::pair<const char*, Mutation> mutations[] = {
      {"flip", flipped},
      {"short", cut_short},
      {"xref", broken_xref_offset},
      {"numbers", huge_numbers},
      {"cut", block_cut_out},
  };
  // Pages that lose their text go to OCR, which costs about a second each: the fixtures are few
  // and short, a CAD print among them.
  for (const char* name : {"letter.pdf", "outline.pdf", "rotated.pdf", "cad_lights.pdf", "compare_rev_a.pdf", "lying_count.pdf"}) {
    const std::string original = test::read_bytes(test::fixture(name));
    ASSERT_FALSE(original.empty()) << name;
    std::mt19937 rng(static_cast<unsigned>(original.size()));  // the same damage every run
    std::string lines;
    for (const auto& [kind, mutate] : mutations) {
      const fs::path pdf = tmp.path() / (std::string(kind) + "_" + name);
      test::write_bytes(pdf, mutate(original, rng));
      lines += commands_for(kind, pdf, tmp.path() / (std::string(kind) + "_out.pdf"));
    }
    const fs::path in = tmp.path() / "commands.txt", out = tmp.path() / "answers.txt";
    test::write_bytes(in, lines);
    const std::string run = "XDG_DATA_HOME='" + tmp.path().string() + "' timeout -s KILL 300 '" KV_INVOKE_BIN "' < '" +
                            in.string() + "' > '" + out.string() + "' 2> /dev/null";
    const int status = std::system(run.c_str());
    const std::string answers = test::read_bytes(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": the process ended with status " << status << "; its last lines:\n"
        << answers.substr(answers.size() > 600 ? answers.size() - 600 : 0);
  }
}

}  // namespace
}  // namespace kv
