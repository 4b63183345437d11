/*
 * Follows an estimate from the JSON of a command's arguments to the dictionary handed to the Typst
 * template, and checks how the company logo is found on disk. JSON fragments are joined by
 * data_json and read through read_error, which gives back the error text or fills an EstimateData
 * for build_typst_inputs. The logo tests write files into a temporary app data folder and ask
 * load_company_logo for one path at a time. Its answer has three forms, kept apart throughout: an
 * error, success without a logo, and success with the bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "commands/args.h"
#include "estimate/company_logo.h"
#include "estimate/estimate_data.h"
#include "estimate/estimate_inputs.h"
#include "test_support.h"

namespace kv {
namespace {

// The input dictionary test splices more members into this text and kJob just before the last
// character, so both must end with their closing brace.
const char* kCompany = R"({"name":"Acme","address":"1 Way","city":"Town","state":"TX","zip":"75001","phone":"555"})";
const char* kJob =
    R"({"estimateNumber":"E-1","date":"2026-01-02","clientName":"Ann","clientCompany":"Co","clientAddress":"2 Rd",)"
    R"("clientCity":"City","clientState":"ST","clientZip":"1","description":"Job"})";
// Whole numbers on purpose: they are accepted where f64 is expected, and the dictionary test shows
// them coming out as 1.0 and 0.0.
const char* kTotals = R"({"itemsSubtotal":1,"adjustments":0,"tax":0,"grandTotal":1})";

// The pieces are pasted in as raw JSON, not quoted, so a case can put `null`, `[3]` or `"t"` where
// an object or list belongs. Each piece must be valid JSON by itself.
std::string data_json(const std::string& company, const std::string& job, const std::string& items,
                      const std::string& totals) {
  return R"({"company":)" + company + R"(,"job":)" + job + R"(,"items":)" + items + R"(,"totals":)" + totals + "}";
}

// The reader's answer for {"data": <data>}: "" when accepted.
std::string read_error(const std::string& data, EstimateData* out = nullptr) {
  // Parsing has to succeed even for the case with `tax` given twice, since that error is expected
  // from the reader.
  auto parsed = parse_json_checked(R"({"data":)" + data + "}");
  EXPECT_TRUE(parsed) << data;
  ArgReader args("generate_typst_estimate", *parsed);
  // get returns a value whether or not the read worked. The failure is kept in args, so it is
  // asked for afterwards.
  auto value = args.get<EstimateData>("data");
  if (out) *out = value;
  return args.failed() ? args.error() : "";
}

// Many cases hold several faults and pin which one is named. A fault inside a member that is
// present comes before a missing sibling: an empty `totals` reports `itemsSubtotal` although
// `company` is absent too. Among missing fields the struct's order counts, not the input's: a
// company with just phone and zip reports `name`. Structs may also come as arrays by position,
// where an item needs 7 elements and totals refuse a fifth.
TEST(EstimateData, StrictReadingErrorsInTheReadersOrder) {
  const std::string pre = "invalid args `data` for command `generate_typst_estimate`: ";
  // Leaves out `quantityDisplay` and `unit`, and is accepted, so neither is required.
  const std::string item = R"({"description":"d","quantity":1,"price":2,"total":2,"group":"g"})";
  struct Case {
    std::string data;
    std::string error;  // empty: accepted
  } cases[] = {
      {data_json(kCompany, kJob, "[" + item + "]", kTotals), ""},
      {"5", "invalid type: integer `5`, expected struct EstimateData"},
      {R"({"items":[],"totals":{}})", "missing field `itemsSubtotal`"},
      {R"({"job":{},"items":[]})", "missing field `estimateNumber`"},
      {R"({"items":[]})", "missing field `company`"},
      {data_json(R"({"phone":"1","zip":"2"})", kJob, "[]", kTotals), "missing field `name`"},
      {data_json(R"({"name":"a","address":"b","city":"c","state":"d"})", kJob, "[]", kTotals), "missing field `zip`"},
      {data_json(kCompany, R"({"estimateNumber":"1","date":"d","clientName":"n","clientCompany":"c"})", "[]", kTotals),
       "missing field `clientAddress`"},
      {data_json(kCompany, kJob, R"([{"group":"g","total":1}])", kTotals), "missing field `description`"},
      {data_json(kCompany, kJob, R"([{"description":"d","quantity":1,"total":1}])", kTotals), "missing field `price`"},
      {data_json(kCompany, kJob, "[]", R"({"grandTotal":1,"tax":1,"adjustments":1})"), "missing field `itemsSubtotal`"},
      {data_json(kCompany, kJob, "[]", R"({"itemsSubtotal":1,"adjustments":1,"tax":"1","grandTotal":1})"),
       "invalid type: string \"1\", expected f64"},
      {data_json(kCompany, kJob, "{}", kTotals), "invalid type: map, expected a sequence"},
      {data_json(kCompany, kJob, "[3]", kTotals), "invalid type: integer `3`, expected struct EstimateItem"},
      {data_json("null", kJob, "[]", kTotals), "invalid type: null, expected struct CompanyInfo"},
      {data_json(kCompany, "true", "[]", kTotals), "invalid type: boolean `true`, expected struct JobInfo"},
      {data_json(kCompany, kJob, "[]", "\"t\""), "invalid type: string \"t\", expected struct EstimateTotals"},
      {data_json(R"({"name":"a","logoWidth":120.5})", kJob, "[]", kTotals), "invalid type: floating point `120.5`, expected u32"},
      {data_json(R"({"name":"a","logoWidth":-1})", kJob, "[]", kTotals), "invalid value: integer `-1`, expected u32"},
      {data_json(R"({"name":"a","logoHeight":4294967296})", kJob, "[]", kTotals),
       "invalid value: integer `4294967296`, expected u32"},
      {data_json(R"({"name":"a","address":"b","city":"c","state":"d","zip":"e","phone":"f","logoWidth":4294967295,"taxPercent":null,"extra":[1]})",
                 kJob, "[]", kTotals),
       ""},
      {data_json(kCompany, kJob, R"([["d",1,null,2,2,"g",null]])", kTotals), ""},
      {data_json(kCompany, kJob, R"([["d",1,null,2,2]])", kTotals), "invalid length 5, expected struct EstimateItem with 7 elements"},
      {data_json(kCompany, kJob, "[]", "[1,2,3,4,5]"), "invalid length 5, expected fewer elements in array"},
      {data_json(kCompany, kJob, "[]", R"({"itemsSubtotal":1,"adjustments":1,"tax":1,"grandTotal":1,"tax":2})"),
       "duplicate field `tax`"},
  };
  // The table holds just the part after the common prefix. An accepted case must compare with a
  // bare "", so the prefix is not added there.
  for (const auto& c : cases) EXPECT_EQ(read_error(c.data), c.error.empty() ? "" : pre + c.error) << c.data;
}

// An empty `dateDisplay` or `notes` and a null `unit` are dropped, while an empty `group` is kept.
// Comparing dumped text also pins the order of the keys and the form of the numbers.
TEST(EstimateData, InputDictionaryLeavesOutWhatIsNotGiven) {
  EstimateData data;
  std::string job = std::string(kJob);
  // size() - 1 is the position of the closing brace, so the new members land inside the object.
  job.insert(job.size() - 1, R"(,"dateDisplay":"","notes":"","validFor":"Valid 10 days","includeTax":true)");
  std::string company = std::string(kCompany);
  company.insert(company.size() - 1, R"(,"taxPercent":8.25)");
  // The description holds Typst markup that must pass through unchanged, and 2.3456 must not be
  // rounded at this stage.
  std::string items = R"([{"description":"Interior #strong[x]","quantity":2.3456,"price":1,"total":2,"group":"","unit":null},)"
                      R"({"description":"b","quantity":1,"quantityDisplay":"1 box","price":3,"total":3,"group":"B","unit":"SF"}])";
  ASSERT_EQ(read_error(data_json(company, job, items, kTotals), &data), "");

  Json inputs = build_typst_inputs(data, std::nullopt);
  EXPECT_EQ(dump_json(inputs["company"]),
            R"({"name":"Acme","address":"1 Way","city":"Town","state":"TX","zip":"75001","phone":"555","taxPercent":8.25})");
  // `includeTax` was read without complaint but is not passed on.
  EXPECT_EQ(dump_json(inputs["job"]),
            R"({"estimateNumber":"E-1","date":"2026-01-02","clientName":"Ann","clientCompany":"Co","clientAddress":"2 Rd",)"
            R"("clientCity":"City","clientState":"ST","clientZip":"1","description":"Job","validFor":"Valid 10 days"})");
  EXPECT_EQ(dump_json(inputs["items"]),
            R"([{"description":"Interior #strong[x]","quantity":2.3456,"price":1.0,"total":2.0,"group":""},)"
            R"({"description":"b","quantity":1.0,"quantityDisplay":"1 box","price":3.0,"total":3.0,"group":"B","unit":"SF"}])");
  EXPECT_EQ(dump_json(inputs["totals"]), R"({"itemsSubtotal":1.0,"adjustments":0.0,"tax":0.0,"grandTotal":1.0})");
  // The input carries no labels; build_typst_inputs supplies these itself.
  EXPECT_EQ(dump_json(inputs["labels"]),
            R"({"subtotal":"Subtotal","adjustments":"Adjustments","tax":"Tax","total":"Total","notes":"Notes",)"
            R"("estimate":"Estimate","project":"PROJECT","client":"CLIENT","generatedBy":"Generated by korvanel.app"})");

  data.company.tax_percent.reset();
  // The file name given here appears as `logoFile`; in the first call, with nullopt, the company
  // had no such key.
  inputs = build_typst_inputs(data, std::string("company-logo.png"));
  EXPECT_FALSE(inputs["company"].contains("taxPercent"));
  EXPECT_EQ(inputs["company"]["logoFile"], "company-logo.png");
}

// The app handle's data directory is `data` inside the temporary folder, so folder() is the place
// where the loader expects logos.
class EstimateLogo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before write, because an ofstream does not create missing folders.
    std::filesystem::create_directories(folder());
    write(folder() / "company-logo.png", 100);
  }
  std::filesystem::path folder() const { return dir.path() / "data" / "estimate-assets"; }
  // The content is just repeated 'x', no real image, so these tests depend on path and size alone.
  static void write(const std::filesystem::path& p, std::size_t size) {
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  }
  AppResult<std::optional<LogoAsset>> load(const std::optional<std::string>& path) {
    CompanyInfo company;
    company.logo_path = path;
    return load_company_logo(app, company);
  }
  test::TempDir dir;
  // Declared after dir because its initializer uses dir.path(), and members are built in the order
  // of declaration.
  test::RecordingAppHandle app{dir.path() / "data"};
};

TEST_F(EstimateLogo, PathsThatMeanNoLogo) {
  std::filesystem::create_directories(folder() / "sub");
  // Unset, blank, missing file, directory, and a path with a zero byte inside. The length 3 is
  // needed for the last: without it the string would stop at the zero byte and be just "a".
  for (const std::optional<std::string>& p :
       {std::optional<std::string>(), std::optional<std::string>("  \t"), std::optional<std::string>((folder() / "gone.png").string()),
        std::optional<std::string>((folder() / "sub").string()), std::optional<std::string>(std::string("a\0b", 3))}) {
    auto r = load(p);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_FALSE(r->has_value());
  }
}

TEST_F(EstimateLogo, StoredLogoIsReadUnderItsFixedNameAlsoThroughALink) {
  std::filesystem::create_symlink(folder() / "company-logo.png", dir.path() / "link.png");
  std::filesystem::create_directories(dir.path() / "data" / "other");
  std::filesystem::create_directory_symlink(folder(), dir.path() / "data" / "other" / "assets");
  // Links and `..` must be resolved before the folder check: link.png lies outside the folder but
  // its target lies inside, so it is accepted.
  for (auto p : {folder() / "company-logo.png", dir.path() / "link.png", dir.path() / "data/other/assets/company-logo.png",
                 folder() / ".." / "estimate-assets" / "company-logo.png"}) {
    auto r = load(p.string());
    ASSERT_TRUE(r) << p << ": " << r.error().message();
    ASSERT_TRUE(r->has_value()) << p;
    EXPECT_EQ((*r)->file_name, "company-logo.png");
    EXPECT_EQ((*r)->bytes.size(), 100u);
  }
}

TEST_F(EstimateLogo, RefusalsAndTheirTexts) {
  // This folder's name begins with the allowed folder's name, so a plain comparison of path
  // prefixes would wrongly let it in.
  std::filesystem::create_directories(dir.path() / "data" / "estimate-assets-old");
  write(dir.path() / "data" / "estimate-assets-old" / "a.png", 10);
  write(dir.path() / "outside.png", 10);
  // The limit is inclusive: a file of exactly kMaxLogoFileBytes loads, and one byte more is
  // refused.
  write(folder() / "limit.png", kMaxLogoFileBytes);
  write(folder() / "big.png", kMaxLogoFileBytes + 1);
  const std::string outside = "Invalid path: Company logo must be stored inside the app data logo directory.";
  struct Case {
    std::filesystem::path path;
    std::string error;  // empty: accepted
  } cases[] = {
      {dir.path() / "outside.png", outside},
      {dir.path() / "data" / "estimate-assets-old" / "a.png", outside},
      {folder() / "limit.png", ""},
      {folder() / "big.png", "Validation error: Company logo must be smaller than 10 MB."},
  };
  for (const auto& c : cases) {
    auto r = load(c.path.string());
    EXPECT_EQ(r ? "" : r.error().message(), c.error) << c.path;
  }
}

// The logo exists but lies outside the folder, so the load fails; the folder must have been
// created all the same.
TEST(CompanyLogoFolder, CreatedWhenMissingAndNoDataDirIsAnError) {
  test::TempDir dir;
  std::ofstream(dir.path() / "x.png") << "x";
  CompanyInfo company;
  company.logo_path = (dir.path() / "x.png").string();
  test::RecordingAppHandle app(dir.path() / "fresh");
  auto r = load_company_logo(app, company);
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "fresh" / "estimate-assets"));

  // Built without a directory, so looking up the app data folder fails before the logo path
  // matters.
  test::RecordingAppHandle nowhere;
  r = load_company_logo(nowhere, company);
  ASSERT_FALSE(r);
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(r.error().message().rfind("Internal error: Failed to get app data dir: ", 0), 0u) << r.error().message();
}

}  // namespace
}  // namespace kv
