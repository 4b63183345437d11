/*
 * Checks that the asset table finds an entry by its exact key, unpacks it and adds the content
 * type. Request paths are normalised first, so a query or an escaped space still reaches its file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace kv {
namespace {

// Owns the path and packed bytes that a table entry only points to; size is the length before
// packing.
struct Blob {
  std::string path;
  Bytes packed;
  std::size_t size;
};

Blob blob(const std::string& path, const std::string& text) {
  return {path, brotli_compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 5), text.size()};
}

TEST(AssetTable, ServesExactPathsOnly) {
  std::vector<Blob> blobs = {blob("/assets/FINAL-ICON -APP-C1Nc0IF6.png", "png-bytes"),
                             blob("/assets/index-a.js", "console.log(1)"), blob("/index.html", "<html></html>"),
                             blob("/wrong-size.txt", "abc")};
  // The stream unpacks to 3 bytes but the entry now says 2, so the table must serve nothing rather
  // than a cut or unchecked body.
  blobs[3].size = 2;  // a table entry that disagrees with its stream
  std::vector<EmbeddedAsset> entries;
  for (const auto& b : blobs) entries.push_back({b.path.c_str(), b.packed.data(), b.packed.data() + b.packed.size(), b.size});
  AssetTable table(entries);
  struct Case {
    std::string request;
    std::optional<std::string> body;
    std::string type;
  };
  // "index-a.j" and "index-a.jsx" are one character short of and past a stored path, which catches
  // prefix matching; "/zzz" sorts after every entry.
  const Case cases[] = {
      {"/", "<html></html>", "text/html; charset=utf-8"},
      {"/index.html?x=1", "<html></html>", "text/html; charset=utf-8"},
      {"/assets/index-a.js", "console.log(1)", "text/javascript; charset=utf-8"},
      {"/assets/FINAL-ICON%20-APP-C1Nc0IF6.png", "png-bytes", "image/png"},
      {"/assets/FINAL-ICON -APP-C1Nc0IF6.png", "png-bytes", "image/png"},
      {"/assets/index-b.js", std::nullopt, ""},
      {"/assets/index-a.j", std::nullopt, ""},
      {"/assets/index-a.jsx", std::nullopt, ""},
      {"/assets/../index.html", std::nullopt, ""},
      {"/wrong-size.txt", std::nullopt, ""},
      {"/zzz", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto got = table.serve(c.request);
    // Stops the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(got.has_value(), c.body.has_value()) << c.request;
    if (!got) continue;
    EXPECT_EQ(std::string(got->body.begin(), got->body.end()), *c.body) << c.request;
    EXPECT_EQ(got->content_type, c.type) << c.request;
  }
}

}  // namespace
}  // namespace kv
