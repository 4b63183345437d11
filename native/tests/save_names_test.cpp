// Saves to names as long as the folder takes: the temporary and the backup beside the target must
// fit too, whatever the target's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "core/temp_names.h"
#include "estimate/file_bytes.h"
#include "pdf/mupdf_doc.h"
#include "project/project_archive.h"
#include "project_fixtures.h"
#include "settings/file_io.h"
#include "test_support.h"
#include "text/utf8_text.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::size_t longest_name(const fs::path& dir) { return static_cast<std::size_t>(::pathconf(dir.c_str(), _PC_NAME_MAX)); }

// A name of exactly `bytes` bytes ending in `ext`, made of `unit` repeated (a multi-byte unit is
// cut short only as a whole).
std::string name_of(std::size_t bytes, const std::string& unit, const std::string& ext) {
  std::string stem;
  while (stem.size() + unit.size() + ext.size() <= bytes) stem += unit;
  while (stem.size() + ext.size() < bytes) stem += 'x';
  return stem + ext;
}

TEST(SaveNames, FittedNamesStayWithinTheFolderAndApart) {
  test::TempDir dir;
  const std::size_t limit = longest_name(dir.path());
  const std::string long_a = name_of(limit, "a", ".pdf"), long_b = long_a.substr(0, limit - 5) + "b.pdf";
  struct Case {
    std::string name;
    std::size_t extra;
    bool kept;  // unchanged
  } cases[] = {
      {"plan.pdf", 26, true},
      {name_of(limit - 4, "a", ".kvn"), 4, true},
      {name_of(limit - 3, "a", ".kvn"), 4, false},
      {long_a, 26, false},
      {name_of(limit, "\xc3\xa9", ".pdf"), 26, false},  // "é" cut only whole
      {name_of(limit, "\xe2\x82\xac", ".pdf"), 4, false},  // "€"
  };
  for (const auto& c : cases) {
    const std::string fitted = fitted_file_name(dir.path() / c.name, c.extra);
    EXPECT_EQ(fitted == c.name, c.kept) << c.name;
    EXPECT_LE(fitted.size() + c.extra, limit) << c.name;
    EXPECT_TRUE(is_valid_utf8(fitted)) << fitted;
  }
  // Two long names that differ only near their end get siblings of their own.
  EXPECT_NE(fitted_file_name(dir.path() / long_a, 26), fitted_file_name(dir.path() / long_b, 26));
  EXPECT_EQ(fitted_file_name(dir.path() / long_a, 26), fitted_file_name(dir.path() / long_a, 26));
}

TEST(SaveNames, EveryWriterSavesUnderTheLongestName) {
  test::TempDir dir;
  const std::size_t limit = longest_name(dir.path());
  const std::string source = test::read_bytes(test::fixture("letter.pdf"));
  test::write_bytes(dir.path() / "a.pdf", source);
  const std::string project = test::project_file({test::pdf_entry("doc-a", (dir.path() / "a.pdf").string())}).dump();
  struct Writer {
    const char* what;
    std::string ext;
    std::function<std::string(const fs::path&)> save;  // empty on success, else the error
  } writers[] = {
      {"marked-up PDF", ".pdf",
       [](const fs::path& p) {
         auto doc = MuPdfDoc::create_new();
         if (!doc) return doc.error().message();
         auto saved = (*doc)->save(p.string());
         return saved ? std::string() : saved.error().message();
       }},
      {"estimate PDF", ".pdf", [](const fs::path& p) { return replace_file(p.string(), "%PDF-1.7\n").value_or(""); }},
      {"settings-style file", ".json",
       [](const fs::path& p) {
         auto r = replace_file_contents(p, "{}");
         return r ? std::string() : r.error();
       }},
      // Twice: the second save also moves the first one to its backup.
      {"project archive", ".kvn",
       [&](const fs::path& p) {
         for (int i = 0; i < 2; ++i)
           if (auto r = save_project_archive(p, project); !r) return r.error();
         return std::string();
       }},
  };
  for (const auto& w : writers) {
    for (const std::size_t bytes : {limit, limit - 4}) {
      test::TempDir out;
      const fs::path target = out.path() / name_of(bytes, "a", w.ext);
      EXPECT_EQ(w.save(target), "") << w.what << ", " << bytes << " bytes";
      EXPECT_TRUE(fs::is_regular_file(target)) << w.what << ", " << bytes << " bytes";
      std::size_t others = 0;
      for (const auto& e : fs::directory_iterator(out.path())) {
        if (e.path() == target) continue;
        ++others;
        // Only the archive leaves a sibling: its backup, under the fitted name.
        EXPECT_EQ(e.path().filename().string(), fitted_file_name(target, 4) + ".bak") << w.what;
      }
      EXPECT_EQ(others, std::string(w.what) == "project archive" ? 1u : 0u) << w.what << ", " << bytes << " bytes";
    }
  }
}

}  // namespace
}  // namespace kv
