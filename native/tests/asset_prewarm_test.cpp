/*
 * Checks the two halves of prewarming: finding the asset keys an index page names in its own
 * markup, then unpacking those assets ahead of the requests and handing each one over. The second
 * test builds a small table from compressed texts and compares what is handed over with the
 * original bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_prewarm.h"

namespace kv {
namespace {

// Keys come out decoded and in page order, so "a%20b.js" and "a b.js" are one key. A path with
// ".." or an attribute whose quote never closes gives none.
TEST(PageAssetKeys, TheFilesTheIndexPageLoadsItself) {
  const struct {
    std::string html;
    std::vector<std::string> keys;
  } cases[] = {
      {R"(<script type="module" crossorigin src="./assets/main-a.js"></script>
          <link rel="modulepreload" crossorigin href="./assets/chunk-b.js">
          <link rel="stylesheet" crossorigin href="./assets/main-c.css">)",
       {"/assets/main-a.js", "/assets/chunk-b.js", "/assets/main-c.css"}},
      // Inline scripts, other folders and other origins are not the table's; a file named twice counts once.
      {R"(<script>console.log(1)</script><img src="https://example.com/x.png"><link href="./favicon.ico">
          <script src="./assets/a%20b.js"></script><link href="./assets/a b.js">)",
       {"/assets/a b.js"}},
      {R"(<script src="./assets/../index.html"></script><script src="./assets/cut)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_asset_keys(c.html), c.keys) << c.html;
}

TEST(AssetPrewarm, HandsEachPrewarmedAssetOverOnceWithTheTablesBytes) {
  const std::string script(200000, 'x'), style = "body{}";
  struct Blob {
    std::string path;
    Bytes packed;
    std::size_t size;
  };
  std::vector<Blob> blobs;
  for (const auto& [path, text] : {std::pair<std::string, std::string>{"/assets/a.css", style}, {"/assets/b.js", script},
                                   {"/index.html", "<html></html>"}})
    blobs.push_back({path, brotli_compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 5), text.size()});
  std::vector<EmbeddedAsset> entries;
  // Entries hold bare pointers into the blobs, so they are made only after the last blob is added,
  // and the blobs must outlive the table.
  for (const auto& b : blobs) entries.push_back({b.path.c_str(), b.packed.data(), b.packed.data() + b.packed.size(), b.size});
  AssetTable table(entries);

  // The last key is not in the table; it must be passed over without disturbing the others.
  AssetPrewarm prewarm(table, {"/assets/b.js", "/assets/a.css", "/assets/missing.js"});
  // The query is dropped before the lookup, so this uses up the entry for "/assets/b.js".
  auto js = prewarm.take("/assets/b.js?v=1");
  ASSERT_TRUE(js);
  EXPECT_EQ(std::string(js->body.begin(), js->body.end()), script);
  EXPECT_EQ(js->content_type, table.serve("/assets/b.js")->content_type);
  EXPECT_FALSE(prewarm.take("/assets/b.js"));  // once: a reload is served from the table
  EXPECT_FALSE(prewarm.take("/index.html"));   // not prewarmed
  EXPECT_FALSE(prewarm.take("/assets/missing.js"));
  auto css = prewarm.take("/assets/a.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(std::string(css->body.begin(), css->body.end()), style);
}

}  // namespace
}  // namespace kv
