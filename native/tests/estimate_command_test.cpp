/*
 * Runs the estimate command from its JSON arguments to the PDF on disk, and tests the parts below
 * it separately. The command tests share a fixture with an output folder of its own, whose listing
 * shows exactly what a call left behind. The other tests cover an engine whose resources are
 * missing, the reading of Typst's printed report into diagnostics, and the running of a child
 * process with a time limit.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "estimate/child_process.h"
#include "estimate/estimate_engine.h"
#include "estimate/typst_diagnostics.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Builds a complete set of arguments whose amounts agree: one item, 1 at a price of 2, for a total
// of 2. An empty logo path leaves the key out altogether instead of sending an empty string.
std::string args_json(const std::string& logo_path, const std::string& save_path) {
  Json company = {{"name", "Acme"}, {"address", ""}, {"city", ""}, {"state", ""}, {"zip", ""}, {"phone", ""}};
  if (!logo_path.empty()) company["logoPath"] = logo_path;
  Json data = {{"company", company},
               {"job",
                {{"estimateNumber", "1"}, {"date", "d"}, {"clientName", ""}, {"clientCompany", ""}, {"clientAddress", ""},
                 {"clientCity", ""}, {"clientState", ""}, {"clientZip", ""}, {"description", ""}}},
               {"items", Json::array({{{"description", "d"}, {"quantity", 1}, {"price", 2}, {"total", 2}, {"group", "G"}}})},
               {"totals", {{"itemsSubtotal", 2}, {"adjustments", 0}, {"tax", 0}, {"grandTotal", 2}}}};
  return dump_json({{"data", data}, {"savePath", save_path}});
}

class GenerateEstimate : public ::testing::Test {
 protected:
  // Kept apart from the harness's data folder, so that files the application stores for itself do
  // not appear in the listing.
  fs::path out_dir() const { return dir.path() / "out"; }
  // Entries of the output folder, so a stray temporary sibling shows.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_dir())) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetUp() override { fs::create_directories(out_dir()); }
  // Must stay above the harness: members are built in the order they are declared, and the harness
  // takes its data path from this one. It is also destroyed after the harness.
  test::TempDir dir;
  test::Harness h{dir.path() / "data", test::resource_dir()};
};

TEST_F(GenerateEstimate, WritesThePdfAndReplacesAnEarlierOne) {
  fs::path save = out_dir() / "estimate.pdf";
  // The stream is a temporary that closes at the end of the statement, so "old" is on disk before
  // the command runs.
  std::ofstream(save) << "old";
  auto a = h.call("generate_typst_estimate", args_json("", save.string()));
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "null");
  std::ifstream in(save, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  // The earlier content had only three bytes, so these four can only come from a new file.
  EXPECT_EQ(head, "%PDF");
  EXPECT_EQ(outputs(), std::vector<std::string>{"estimate.pdf"});
}

TEST_F(GenerateEstimate, FailuresAnswerTheirTextsAndWriteNothing) {
  // The logo exists but lies outside the data folder, so it is refused for its place and not
  // because it is missing.
  std::ofstream(dir.path() / "elsewhere.png") << "x";
  const fs::path save = out_dir() / "e.pdf";
  struct Case {
    std::string args;
    std::string error;
  } cases[] = {
      {args_json("", (out_dir() / "missing" / "e.pdf").string()), "Internal error: Failed to write PDF: No such file or directory"},
      {args_json("", out_dir().string()), "Internal error: Failed to write PDF: Is a directory"},
      {args_json((dir.path() / "elsewhere.png").string(), save.string()),
       "Invalid path: Company logo must be stored inside the app data logo directory."},
      {R"({"data":{"company":{}},"savePath":"x"})",
       "invalid args `data` for command `generate_typst_estimate`: missing field `name`"},
      {R"({"data":5})", "invalid args `data` for command `generate_typst_estimate`: invalid type: integer `5`, expected struct EstimateData"},
  };
  for (const auto& c : cases) {
    auto a = h.call("generate_typst_estimate", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    // The answer is a JSON string; parsing it lets the table hold the plain text without quotes
    // and escapes.
    EXPECT_EQ(Json::parse(a.json), c.error) << c.args;
  }
  // Checked once after all the cases. A "missing" folder created by the first case would show here
  // too.
  EXPECT_TRUE(outputs().empty());
}

// The failure comes back as an error value that names the folder looked for, "typst" under the
// resource folder.
TEST(EstimateEngine, MissingResourcesAreACompileFailure) {
  test::TempDir empty;
  auto engine = prepare_estimate_engine(empty.path());
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().message(),
            "Internal error: Typst compile failed: the Typst engine is missing at " + (empty.path() / "typst").string());
}

TEST(TypstDiagnostics, ReadFromTheHumanReport) {
  const std::string report =
      "warning: unknown font family: nope\n"
      "  ┌─ estimate.typ:1:17\n"
      "  │\n"
      "1 │ #set text(font: \"nope\")\n"
      "  │                 ^^^^^^\n\n"
      "error: failed to load file (access denied)\n"
      "  ┌─ estimate.typ:1:7\n"
      "  │\n"
      "1 │ #image(\"../x.png\")\n"
      "  │        ^^^^^^^^^^\n"
      "  │\n"
      "  = hint: cannot read file outside of project root\n"
      "  = hint: you can adjust the project root with the --root argument\n\n"
      "error: maximum function call depth exceeded\n"
      "help: error occurred in this call of function `f`\n"
      "  = hint: not mine\n"
      "error: maximum function call depth exceeded\n"
      "error: unclosed delimiter\n";
  auto diagnostics = parse_typst_diagnostics(report);
  // One warning and four errors: the repeated error still counts twice at this stage.
  ASSERT_EQ(diagnostics.size(), 5u);
  EXPECT_EQ(format_typst_diagnostic(diagnostics[0]), "warning: unknown font family: nope");
  EXPECT_EQ(diagnostics[1].hints.size(), 2u);
  // A "help:" line ends the error above it, so the hint that follows the help belongs to neither.
  EXPECT_TRUE(diagnostics[2].hints.empty());
  // Joining drops the warning, keeps a repeated error once and shows only the first of several
  // hints, so five diagnostics become three texts.
  EXPECT_EQ(join_typst_errors(diagnostics),
            "error: failed to load file (access denied) (hint: cannot read file outside of project root) | "
            "error: maximum function call depth exceeded | error: unclosed delimiter");
  EXPECT_EQ(join_typst_errors(parse_typst_diagnostics("warning: only this\n")), "");
}

TEST(ChildProcess, ExitStatusStandardErrorTimeLimitAndEnvironment) {
  using std::chrono::milliseconds;
  auto env = environment_without({"HOME"}, {"KV_CHILD=yes"});
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "HOME=" and ignores names that merely contain it.
  EXPECT_TRUE(std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("HOME=", 0) == 0; }));
  // One run checks four things: the added variable and the working folder appear in the standard
  // error text, and the exit code 3 comes back as a value, not as a failure to run.
  auto r = run_child("/bin/sh", {"-c", "echo \"$KV_CHILD $(pwd)\" >&2; exit 3"}, env, "/tmp", milliseconds(10'000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stderr_text, "yes /tmp\n");
  EXPECT_FALSE(r->timed_out);

  auto start = std::chrono::steady_clock::now();
  r = run_child("/bin/sleep", {"10"}, env, "/", milliseconds(100));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->timed_out);
  // The limit is 100 ms and the sleep 10 s; returning within 5 s shows that the call did not wait
  // for the sleep to end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A program that cannot be started gives an error, whereas a non-zero exit or a timeout is
  // reported inside a result.
  r = run_child("/nonexistent/typst", {}, env, "/", milliseconds(100));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "cannot start /nonexistent/typst: No such file or directory");
}

}  // namespace
}  // namespace kv
