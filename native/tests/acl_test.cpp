/*
 * Checks the access rules from four sides: which window and origin may run a command, which paths
 * resolve inside a folder scope, which URLs the service hosts admit, and which sources the content
 * security policy names. Most cases are tables of near misses beside accepted values, so a looser
 * match shows up as a failing row. The scope test builds real folders and links in a temporary
 * directory, because its answers depend on what is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acl/capability.h"
#include "acl/csp.h"
#include "acl/fs_scope.h"
#include "acl/url_pattern.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

const std::vector<std::string> kOrigins = {"app://localhost"};

// A call passes only when label, origin and command all match. Labels are exact and case-sensitive
// apart from the part after "viewer-", so "viewer", "main2" and "Main" are refused.
TEST(Capability, WindowLabelsOriginsAndOperations) {
  struct Case {
    std::string label, origin, command;
    bool allowed;
  };
  const Case cases[] = {
      {"main", "app://localhost", "open_file", true},
      {"viewer-1", "app://localhost", "open_file", true},
      {"viewer-2b1c0e4e-1d7c-4a36-9a51-0c6f1d2e3f4a", "app://localhost", "plugin:fs|read_text_file", true},
      {"viewer", "app://localhost", "open_file", false},
      {"main2", "app://localhost", "open_file", false},
      {"Main", "app://localhost", "open_file", false},
      {"", "app://localhost", "plugin:os|platform", false},
      {"main", "https://evil.example", "open_file", false},
      {"main", "http://localhost:5174", "open_file", false},  // the dev server only in a dev build
      {"main", "app://localhost", "plugin:fs|copy_file", false},
      {"main", "app://localhost", "plugin:shell|execute", false},
      {"main", "app://localhost", "plugin:window|set_title", true},
      {"main", "app://localhost", "plugin:window|set_fullscreen", false},
  };
  for (const auto& c : cases) {
    auto refusal = refuse_call({c.label, c.origin}, c.command, kOrigins);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.label << " " << c.origin << " " << c.command;
    if (refusal) {
      // The refusal names the command only, whichever of the three was wrong, so the caller cannot
      // tell which one failed.
      EXPECT_EQ(*refusal, "Command " + c.command + " not allowed by ACL");
    }
  }
  // The flag adds the dev servers to the base origins. Ports count too: 5174 is admitted and 5175
  // is not, and the same dev origin is refused again with the plain list.
  auto dev = capability_origins(kOrigins, true);
  EXPECT_FALSE(refuse_call({"viewer-9", "http://localhost:5174"}, "open_file", dev).has_value());
  EXPECT_FALSE(refuse_call({"main", "http://127.0.0.1:1420"}, "open_file", dev).has_value());
  EXPECT_TRUE(refuse_call({"viewer-9", "http://localhost:5175"}, "open_file", dev).has_value());
  EXPECT_TRUE(refuse_call({"main", "http://127.0.0.1:1420"}, "open_file", kOrigins).has_value());
}

TEST(FsScope, DotDotSymlinksAndSiblings) {
  test::TempDir tmp;
  fs::path app = tmp.path() / "appdata";
  fs::create_directories(app / "projects");
  fs::create_directories(tmp.path() / "appdata-x");
  fs::create_directories(tmp.path() / "outside");
  std::ofstream(tmp.path() / "outside" / "secret.txt") << "s";
  fs::create_directory_symlink(tmp.path() / "outside", app / "link-out");
  // The reverse of link-out: the path is spelled outside the scope but its target lies inside, so
  // the resolved place decides and not the spelling.
  fs::create_directory_symlink(app / "projects", tmp.path() / "outside" / "link-in");
  // Dangling links: their targets do not exist yet, so only following them says where a write goes.
  fs::create_symlink(tmp.path() / "outside" / "planted.txt", app / "dangling-out");
  fs::create_symlink(app / "projects" / "later.json", app / "dangling-in");
  // A relative target counts from the link's own folder: two steps up from appdata/projects is the
  // temporary root, so this points to outside/new-dir/x, whose folder does not exist either.
  fs::create_symlink("../../outside/new-dir/x", app / "projects" / "relative-out");
  // Two links that name each other have no final target, so resolving must give up and refuse
  // rather than follow them forever.
  fs::create_symlink(app / "loop-b", app / "loop-a");
  fs::create_symlink(app / "loop-a", app / "loop-b");
  FsScope scope{{app}};
  struct Case {
    fs::path path;
    bool inside;
  };
  // The sibling rows guard against comparing paths as plain text: "appdata-x" begins with the
  // scope's whole name and "appdat" is a piece of it, yet both lie outside. A ".." is fine while
  // the result stays inside, as in projects/../a.json.
  const Case cases[] = {
      {app, true},
      {app / "projects" / "a.json", true},
      {app / "new" / "deeper" / "file.txt", true},  // not existing yet
      {app / "projects" / ".." / "a.json", true},
      {app / ".." / "outside" / "secret.txt", false},
      {app / "new" / ".." / ".." / "outside", false},
      {app / "link-out" / "secret.txt", false},
      {app / "link-out" / "missing.txt", false},
      {tmp.path() / "outside" / "link-in" / "a.json", true},
      {app / "dangling-out", false},
      {app / "dangling-in", true},
      {app / "projects" / "relative-out", false},
      {app / "loop-a", false},
      {tmp.path() / "appdata-x" / "f.txt", false},
      {tmp.path() / "appdat", false},
      {"relative/path.txt", false},
  };
  for (const auto& c : cases) {
    auto r = resolve_in_scope(scope, c.path.string());
    EXPECT_EQ(r.has_value(), c.inside) << c.path;
  }
  // The explicit length 9 keeps the leading NUL in the string. Without it the literal would end at
  // once and leave plain app/a, which is inside the scope, so the case would test nothing.
  EXPECT_FALSE(resolve_in_scope(scope, (app / "a").string() + std::string("\0/../../x", 9)).has_value());
}

TEST(UrlPatterns, ExactOriginsPathsAndTricks) {
  ServiceHosts hosts;
  hosts.identity = "id.example.com";
  hosts.backend = "api.example.net";
  hosts.dashboard = "dash.example.org";
  auto scope = http_scope(hosts);
  ASSERT_EQ(scope.size(), 3u);  // identity_api left empty gives no pattern
  struct Case {
    std::string url;
    bool allowed;
  };
  // The host must match as a whole after parsing. Text before "@" is user information, and a
  // backslash counts as a slash, so both of those rows really go to evil.net. Port 443 is the
  // https default and equals no port. The dashboard admits only what is below /t/, judged after
  // dot segments are resolved, also when they are written as %2e%2e.
  const Case cases[] = {
      {"https://id.example.com/v1/client", true},
      {"https://ID.Example.com/", true},
      {"https://id.example.com", true},
      {"https://id.example.com:443/x", true},
      {"https://id.example.com:8443/x", false},
      {"http://id.example.com/x", false},
      {"https://id.example.com.evil.net/x", false},
      {"https://evil.net/id.example.com/", false},
      {"https://id.example.com@evil.net/", false},
      {"https://evil.net\\@id.example.com/", false},
      {"https://api.example.net/any/path?q=1", true},
      {"https://dash.example.org/t/team/1", true},
      {"https://dash.example.org/t", false},
      {"https://dash.example.org/admin", false},
      {"https://dash.example.org/t/../admin", false},
      {"https://dash.example.org/t/%2e%2e/admin", false},
      {"ftp://api.example.net/", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(scope, c.url), c.allowed) << c.url;
}

TEST(ContentSecurityPolicy, EmptyHostsLeaveTheirSourcesOut) {
  ServiceHosts none;
  std::string csp = build_csp(none, false, {});
  EXPECT_EQ(csp.find("https://"), std::string::npos);
  EXPECT_EQ(csp.find("wss://"), std::string::npos);
  EXPECT_EQ(csp.find("*"), std::string::npos);
  EXPECT_NE(csp.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' blob:"), std::string::npos);
  ServiceHosts hosts;
  hosts.identity = "id.example.com";
  hosts.identity_dev_zone = "accounts.dev";
  hosts.backend = "api.example.net";
  // The third argument lists extra script sources, which are appended after the fixed ones in
  // script-src.
  std::string prod = build_csp(hosts, false, {"'sha256-abc='"});
  EXPECT_NE(prod.find("connect-src 'self' https://id.example.com https://api.example.net wss://api.example.net"),
            std::string::npos);
  EXPECT_EQ(prod.find("accounts.dev"), std::string::npos);
  EXPECT_EQ(prod.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(prod.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' blob: 'sha256-abc='"), std::string::npos);
  // The same hosts with the dev flag on: only now do the identity dev zone, as a wildcard, and the
  // loopback address on any port appear.
  std::string dev = build_csp(hosts, true, {});
  EXPECT_NE(dev.find("https://*.accounts.dev"), std::string::npos);
  EXPECT_NE(dev.find("http://127.0.0.1:*"), std::string::npos);
}

}  // namespace
}  // namespace kv
