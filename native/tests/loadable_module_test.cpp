/*
 * Checks the plugin modules for OCR and networking that the core library opens on demand: that the
 * right module opens, that a wrong, broken or missing one is refused with a telling message, and
 * that the rest of the program carries on without it. Some tests call the open functions inside
 * the test process, where a loaded module is shared by later callers. Two tests instead start the
 * command-line program through run(), because they need a fresh process with its own library
 * folder or its own list of loaded libraries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "net/net_module_api.h"
#include "ocr/image_decode.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_module.h"
#include "plugins/http_plugin.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(OcrModule, OpensOnlyAModuleOfThisBuildAndSaysWhyNot) {
  test::TempDir dir;
  // The unnamed stream closes at the end of its statement, so the text is on disk before the table
  // below is used to open the path.
  const fs::path garbage = dir.path() / "libkorvanel_ocr.so";
  std::ofstream(garbage) << "not a shared library";
  const struct {
    fs::path path;
    std::string error_part;  // empty: opens
  } cases[] = {
      {beside_core_library(kOcrModuleFile), ""},
      {dir.path() / "missing.so", "missing.so"},
      {garbage, "libkorvanel_ocr.so"},
      {beside_core_library("libkorvanel_core.so"), "has no korvanel_ocr_module_api"},
  };
  for (const auto& c : cases) {
    auto m = open_ocr_module(c.path);
    if (c.error_part.empty()) {
      ASSERT_TRUE(m) << m.error();
      EXPECT_EQ(m->api->abi, kOcrModuleAbi);
      // A call through the table shows that its function pointer works, which the version number
      // alone would not.
      EXPECT_FALSE(m->api->decode_gray_image("not an image"));
      continue;
    }
    ASSERT_FALSE(m) << c.path;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(m.error().rfind("OCR unavailable: ", 0), 0u) << m.error();
    EXPECT_NE(m.error().find(c.error_part), std::string::npos) << m.error();
  }
}

TEST(OcrModule, FirstUseFromManyThreadsLoadsItOnce) {
  std::vector<const OcrModuleApi*> seen(8, nullptr);
  // Elements are char because vector<bool> packs several flags into one byte, and threads writing
  // neighbouring flags would then race.
  std::vector<char> available(seen.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // Each thread goes through both entry points, so the competing first uses are not limited to
      // one of them. Results are stored here and checked after the join.
      available[i] = ocr_available();
      if (auto m = ocr_module()) seen[i] = *m;
    });
  for (auto& t : threads) t.join();
  // Eight null pointers would also collapse to one set element, so the null check that follows is
  // needed as well.
  EXPECT_EQ(std::set<const OcrModuleApi*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_NE(seen[0], nullptr);
  for (char a : available) EXPECT_TRUE(a);
}

TEST(OcrModule, BadImageBytesAreAnImageError) {
  // P is not a hex digit, so the escape ends at 89 and the text begins like a real PNG signature
  // before turning into nonsense.
  auto decoded = decode_gray_image("\x89PNG but not really");
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "Failed to decode image");
}

TEST(NetModule, OpensBesideTheCoreAndAnswersAnUnreachableAddressWithAnError) {
  auto net = net_module();
  ASSERT_TRUE(net) << net.error();
  EXPECT_EQ((*net)->abi, kNetModuleAbi);
  // Port 9 (discard) on loopback: refused at once, nothing leaves the machine.
  auto res = curl_hop()(HttpRequest{"GET", "http://127.0.0.1:9/", {}, {}});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().rfind("request failed: ", 0), 0u) << res.error();
}

TEST(NetModule, AModuleOfAnotherKindIsRefused) {
  // Looks for the network entry point in the OCR library. The file itself loads, so the message
  // must blame the absent symbol and name the path.
  auto wrong = open_module_table<NetModuleApi>(beside_core_library(kOcrModuleFile), kNetModuleEntry, kNetModuleAbi,
                                               "HTTP client could not start");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "HTTP client could not start: " + beside_core_library(kOcrModuleFile).string() +
                               " has no korvanel_net_module_api");
}

// Output and exit status of a shell command line (paths in it are our own temporary ones).
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // A pipe that cannot be opened yields -1, which a caller expecting status 0 sees as a failure.
  if (!p) return {out, -1};
  char buf[4096];
  // Drains the pipe to its end before pclose waits, since a child blocked on a full pipe would
  // never exit. Appending by count keeps null bytes.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return {out, ::pclose(p)};
}

// A core whose OCR module is missing or broken still runs: OCR reports itself unavailable and an
// image to read by OCR fails with the loader's reason, the other commands go on.
TEST(OcrModule, ACoreWithoutAWorkingModuleAnswersWithTheReason) {
  for (const bool broken : {false, true}) {
    test::TempDir dir;
    // Core and program are copied into an otherwise empty folder, so no working OCR module lies
    // beside this core.
    fs::copy_file(beside_core_library("libkorvanel_core.so"), dir.path() / "libkorvanel_core.so");
    fs::copy_file(KV_INVOKE_BIN, dir.path() / "korvanel-invoke");
    if (broken) std::ofstream(dir.path() / kOcrModuleFile) << "not a shared library";
    fs::create_directory(dir.path() / "data");
    std::ofstream(dir.path() / "input") << "has_ocr_support {}\n"
                                        << "ingest_file " << Json{{"id", "img"}, {"path", test::fixture("bench_scan_01.png")}}.dump()
                                        << "\nget_page_dimensions {\"id\":\"none\",\"pageIdx\":0}\n";
    const std::string d = dir.path().string();
    // The library path selects the copied core, the data folder keeps written files inside the
    // temporary directory, and dropping stderr leaves just the answers in the output.
    auto [out, status] = run("cd '" + d + "' && XDG_DATA_HOME='" + d + "/data' LD_LIBRARY_PATH='" + d +
                             "' ./korvanel-invoke <input 2>/dev/null");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("false\n", 0), 0u) << out;
    // The path in the message is the copy's own folder, which shows that the module is looked for
    // beside the core in use.
    EXPECT_NE(out.find("error: Internal error: Extraction failed: OCR unavailable: " + d + "/" + kOcrModuleFile),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("error: Document not found"), std::string::npos) << out;  // the line after it ran
  }
}

// A process that links the core starts without Tesseract, libcurl, libzip and what they pull in;
// each loads with its module at its first use.
TEST(LoadableModules, StartUpLoadsNoOcrNetworkOrArchiveLibraries) {
  // With this variable set, the Linux dynamic loader prints the libraries the program needs and
  // exits without running it.
  const std::string objects = run("LD_TRACE_LOADED_OBJECTS=1 '" KV_INVOKE_BIN "' 2>&1").first;
  // Guards the loop below: an empty or failed listing would contain none of the names and pass
  // every check.
  ASSERT_NE(objects.find("libkorvanel_core.so"), std::string::npos) << objects;
  for (const char* lib : {"libtesseract", "liblept", "libarchive", "libgomp", "libkorvanel_ocr", "libcurl", "libgnutls",
                          "libldap", "libssh2", "libkorvanel_net", "libzip", "libcrypto", "libkorvanel_archive"})
    EXPECT_EQ(objects.find(lib), std::string::npos) << lib << " loads at start:\n" << objects;
}

}  // namespace
}  // namespace kv
