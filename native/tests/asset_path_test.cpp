/*
 * Checks how a request path becomes an asset key and how a key's extension picks its content type.
 */
#include <gtest/gtest.h>

#include "assets/asset_path.h"

namespace kv {
namespace {

TEST(AssetPath, RequestKeys) {
  struct Case {
    std::string request;
    std::optional<std::string> key;
  };
  // The query and fragment are cut off and percent escapes decoded once, so "%20" becomes a space.
  // Dot segments, plain or escaped, a NUL, a backslash, a broken escape or a missing leading slash
  // give no key at all rather than a repaired one.
  const Case cases[] = {
      {"/", "/index.html"},
      {"/?mode=viewer&projectId=p", "/index.html"},
      {"/assets/index-CweJabHO.js", "/assets/index-CweJabHO.js"},
      {"/assets/FINAL-ICON%20-APP-C1Nc0IF6.png", "/assets/FINAL-ICON -APP-C1Nc0IF6.png"},
      {"/assets/a.js#frag", "/assets/a.js"},
      {"/assets/../secret", std::nullopt},
      {"/assets/%2e%2e/secret", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/a%00b", std::nullopt},
      {"/a%2", std::nullopt},
      {"/a%zz", std::nullopt},
      {"/a\\b", std::nullopt},
      {"relative", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_key_for_request(c.request), c.key) << c.request;
}

TEST(AssetPath, MimeTypes) {
  // The extension is compared without regard to case and taken from the last path component only:
  // the dot in "/dir.v2/file" belongs to the folder, so the file gets the fallback type.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-x.js", "text/javascript; charset=utf-8"},
      {"/assets/index-x.CSS", "text/css; charset=utf-8"},
      {"/assets/geist.woff2", "font/woff2"},
      {"/Animation.webp", "image/webp"},
      {"/example_templates.json", "application/json"},
      {"/LOGO.png", "image/png"},
      {"/x.svg", "image/svg+xml"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_type_for(name), type) << name;
}

}  // namespace
}  // namespace kv
