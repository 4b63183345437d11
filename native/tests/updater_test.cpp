// The self-updater against a stand-in release server on 127.0.0.1, with keys made here.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "estimate/child_process.h"
#include "core/base64.h"
#include "test_support.h"
#include "updater/minisign.h"
#include "updater/release_fetch.h"
#include "updater/release_install.h"
#include "updater/release_manifest.h"
#include "updater/updater_plugin.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string b64(const std::vector<uint8_t>& v) { return base64_encode(v.data(), v.size()); }

// A throwaway minisign key pair. Each instance draws its own random id and keys, so two instances
// stand for two unrelated publishers, which the "another key" case relies on.
struct SigningKey {
  std::array<uint8_t, 8> id{};
  std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> sk{};

  SigningKey() {
    // sodium_init returns 1 when the library is already initialised and a negative number on
    // failure, so several keys can be built in one process.
    EXPECT_GE(sodium_init(), 0);
    randombytes_buf(id.data(), id.size());
    crypto_sign_keypair(pk.data(), sk.data());
  }
  // Encodes 2 tag bytes, the 8-byte id and the 32-byte public key, 42 bytes in all, as the second
  // of two lines. MinisignKeys splits the text at the first newline, so the comment must stay on a
  // line of its own.
  std::string public_text() const {
    std::vector<uint8_t> raw{'E', 'd'};
    raw.insert(raw.end(), id.begin(), id.end());
    raw.insert(raw.end(), pk.begin(), pk.end());
    return "untrusted comment: minisign public key\n" + b64(raw) + "\n";
  }
  // The signature file of `bytes`; `trusted_shown` replaces the signed comment in the file.
  std::string sign(const std::string& bytes, const std::string& trusted = "timestamp:1 file:package.tar.gz",
                   std::optional<std::string> trusted_shown = std::nullopt) const {
    // The signature covers this 64-byte BLAKE2b hash, not the package bytes themselves. Minisign
    // marks that prehashed form with the tag "ED", in contrast to the "Ed" of the public key.
    std::array<uint8_t, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    std::array<uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), sk.data());
    // The second signature covers the first signature followed by the trusted comment. That binds
    // the comment to this one package signature, so neither can be swapped alone.
    std::vector<uint8_t> global_msg(sig.begin(), sig.end());
    global_msg.insert(global_msg.end(), trusted.begin(), trusted.end());
    std::vector<uint8_t> global(64);
    crypto_sign_detached(global.data(), nullptr, global_msg.data(), global_msg.size(), sk.data());
    std::vector<uint8_t> line{'E', 'D'};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // Prints trusted_shown although the second signature was made over trusted. With "timestamp:1"
    // signed and "timestamp:2" shown, the package signature still verifies and only the comment
    // check can fail.
    return "untrusted comment: signature from minisign secret key\n" + b64(line) + "\ntrusted comment: " +
           trusted_shown.value_or(trusted) + "\n" + b64(global) + "\n";
  }
};

// Answers GETs from a table; a body may be cut short after its announced length.
class StandInServer {
 public:
  // The tests fill this by position, as in {"gone", true, npos, 404}, so the order of the fields
  // matters.
  struct Route {
    std::string body;
    bool announce_length = true;
    // Counts body bytes, not header bytes. The default npos sends the whole body, because substr
    // clamps its count to the end of the string.
    std::size_t cut_after = std::string::npos;
    int status = 200;
  };

  // Binds to port 0, so the kernel picks a free port and getsockname reads it back for url(). The
  // socket is listening before the thread starts, so a client that connects at once is queued
  // rather than refused.
  StandInServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  // The thread normally sits blocked in accept. Setting stop_ alone would not wake it; shutting
  // the socket down makes accept fail and serve() return. The join must come before the members go
  // away, since the thread uses them and destroying a joinable std::thread terminates the process.
  ~StandInServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Replaces an earlier route for the same path, so a test can publish again while the server is
  // running.
  void set(const std::string& path, Route r) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(r);
  }

 private:
  // Handles one connection at a time and one request per connection, closing the socket after each
  // answer.
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[2048];
      // TCP may deliver the request head in pieces, so this reads until the blank line that ends
      // it, or until the peer closes or an error occurs.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      // Cuts out the path between the first two spaces. In "GET /pkg.tar.gz HTTP/1.1" the path
      // starts at 4 and the next space is at 15, so 11 characters are taken.
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      Route r;
      {
        // The route is copied under the lock, so sending a large body never holds up set().
        std::lock_guard lock(mu_);
        auto it = routes_.find(path);
        r = it != routes_.end() ? it->second : Route{"missing", true, std::string::npos, 404};
      }
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
      // Announces the full body size even when cut_after shortens what is sent. The client then
      // sees the connection close before the promised bytes arrive, which is how a broken download
      // is imitated.
      if (r.announce_length) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
      head += "\r\n";
      std::string out = head + r.body.substr(0, r.cut_after);
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::map<std::string, Route> routes_;
  std::thread thread_;
};

// A file that can't be opened reads as an empty string, not as an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before the caller goes on.
  std::ofstream(p, std::ios::binary) << text;
}

// Every file below `dir` with its bytes, for byte-identical comparisons.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // A missing folder gives the same empty map as an empty one, so tests that care about existence
  // check it separately. Keys are relative paths, which lets the install folder be compared with
  // its copy elsewhere.
  if (!fs::exists(dir)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_file(e.path());
  return out;
}

std::string make_package(const fs::path& work, const std::string& version) {
  fs::path src = work / ("src-" + version);
  write_file(src / "korvanel", "#!/bin/sh\necho " + version + "\n");
  write_file(src / "resources" / "version.txt", version);
  // With -C the archive holds paths relative to the source folder, such as ./korvanel, so no part
  // of the temporary path ends up in the package.
  auto run = run_child("/usr/bin/tar", {"-czf", (work / "pkg.tar.gz").string(), "-C", src.string(), "."},
                       environment_without({}, {}), work, std::chrono::seconds(30));
  EXPECT_TRUE(run && run->exit_code == 0);
  return read_file(work / "pkg.tar.gz");
}

// The entry is filed under release_platform_key(), the key of the platform the test runs on, so
// the same manifest text works wherever the suite is built.
std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
  return Json{{"version", version},
              {"notes", "[CRITICAL] Fixes"},
              {"pub_date", "2026-12-01T00:00:00Z"},
              {"platforms", {{release_platform_key(), {{"url", url}, {"signature", signature}}}}}}
      .dump();
}

// GoogleTest builds a new fixture for each test, so folder, server, key and package are not
// shared. The declaration order matters: install is computed from tmp, and the server is stopped
// before tmp is destroyed.
struct UpdaterFixture : ::testing::Test {
  test::TempDir tmp;
  StandInServer server;
  SigningKey key;
  fs::path install = tmp.path() / "app";
  std::string package;

  void SetUp() override {
    write_file(install / "korvanel", "#!/bin/sh\necho 0.1.16\n");
    write_file(install / "resources" / "version.txt", "0.1.16");
    package = make_package(tmp.path(), "0.1.17");
  }
  UpdaterPlugin plugin(const std::string& public_key) {
    UpdaterConfig c;
    c.manifest_url = server.url("/latest.json");
    c.public_key = public_key;
    c.install_dir = install;
    c.current_version = "0.1.16";
    c.allow_loopback_http = true;
    // The parent of the install folder, so scratch files placed here do not show up in snapshots
    // of it.
    c.scratch_dir = tmp.path();
    return UpdaterPlugin(c);
  }
  // An empty body means the fixture's own package, so a default route serves the good archive. The
  // version goes only into the manifest and need not match the package contents.
  void publish(const std::string& version, const std::string& signature, StandInServer::Route pkg = {}) {
    if (pkg.body.empty()) pkg.body = package;
    server.set("/pkg.tar.gz", pkg);
    server.set("/latest.json", {manifest(version, server.url("/pkg.tar.gz"), signature)});
  }
};

TEST_F(UpdaterFixture, SignedPackageDownloadsWithProgressAndReplacesTheInstallFolder) {
  publish("0.1.17", key.sign(package));
  auto p = plugin(key.public_text());
  auto found = p.run("check", Json::object(), nullptr);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "0.1.17");
  EXPECT_EQ((*found)["currentVersion"], "0.1.16");
  EXPECT_EQ((*found)["body"], "[CRITICAL] Fixes");
  std::vector<Json> events;
  // The rid from the check names the release, and the bytesRid returned here names the downloaded
  // bytes; the install step needs both.
  auto got = p.run("download", Json{{"rid", (*found)["rid"]}, {"channel", 7}}, [&](const Json& e) { events.push_back(e); });
  ASSERT_TRUE(got) << got.error();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["event"], "Started");
  EXPECT_EQ(events.front()["data"]["contentLength"], package.size());
  EXPECT_EQ(events.back()["event"], "Finished");
  // The chunk lengths must add up to the package size, so a skipped or doubly reported chunk would
  // show.
  uint64_t total = 0;
  for (auto& e : events) {
    EXPECT_EQ(e["channel"], 7);
    if (e["event"] == "Progress") total += e["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(total, package.size());
  // Taken before the install, because afterwards these files are expected in the previous-install
  // folder.
  auto old = snapshot(install);
  auto done = p.run("install", Json{{"rid", (*found)["rid"]}, {"bytesRid", (*got)["bytesRid"]}}, nullptr);
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(p.installed());
  EXPECT_EQ(read_file(install / "resources" / "version.txt"), "0.1.17");
  EXPECT_EQ(snapshot(previous_install_path(install)), old);

  // A relaunch that fails puts the previous version back.
  ASSERT_TRUE(restore_previous_install(install));
  EXPECT_EQ(snapshot(install), old);
  EXPECT_FALSE(fs::exists(previous_install_path(install)));
}

TEST_F(UpdaterFixture, RefusedPackagesLeaveTheInstallFolderByteIdentical) {
  SigningKey other;
  std::string tampered = package;
  // Flips one bit in the middle and keeps the size, so the length check can't catch it and the
  // signature has to.
  tampered[tampered.size() / 2] ^= 0x20;
  struct Case {
    const char* name;
    std::string signature;
    StandInServer::Route route;
    const char* error;
  } cases[] = {
      {"tampered package", key.sign(package), {tampered}, "package does not match its signature"},
      {"another key", other.sign(package), {}, "made with another key"},
      {"altered trusted comment", key.sign(package, "timestamp:1", std::string("timestamp:2")), {},
       "trusted comment does not match"},
      {"truncated download", key.sign(package), {package, true, package.size() / 2}, "download failed"},
      {"missing package", key.sign(package), {"gone", true, std::string::npos, 404}, "the server answered 404"},
      {"unsigned text", "not a signature", {}, "not a minisign signature file"},
  };
  auto before = snapshot(install);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish("0.1.17", c.signature, c.route);
    auto p = plugin(key.public_text());
    auto found = p.run("check", Json::object(), nullptr);
    // The check succeeds even for a bad signature or a missing package; the refusal is expected
    // only in the download step below.
    ASSERT_TRUE(found && found->is_object());
    auto got = p.run("download_and_install", Json{{"rid", (*found)["rid"]}}, nullptr);
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find(c.error), std::string::npos) << got.error();
    EXPECT_FALSE(p.installed());
    EXPECT_EQ(snapshot(install), before);
    EXPECT_FALSE(fs::exists(previous_install_path(install)));
  }
}

TEST_F(UpdaterFixture, OnlyNewerVersionsAreOffered) {
  auto p = plugin(key.public_text());
  // A release that is equal, older or a pre-release of the current version gives a successful null
  // result, not an error.
  for (const char* version : {"0.1.16", "0.1.15", "0.0.99", "0.1.16-rc1"}) {
    publish(version, key.sign(package));
    auto found = p.run("check", Json::object(), nullptr);
    ASSERT_TRUE(found) << found.error();
    EXPECT_TRUE(found->is_null()) << version;
  }
  // With no manifest address or key, updates are off and a check finds nothing.
  auto off = plugin("");
  auto none = off.run("check", Json::object(), nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is_null());
  // An install without a finished download is refused.
  publish("0.2.0", key.sign(package));
  auto found = p.run("check", Json::object(), nullptr);
  // No download has run for this plugin, so 999 refers to no stored bytes.
  auto early = p.run("install", Json{{"rid", (*found)["rid"]}, {"bytesRid", 999}}, nullptr);
  ASSERT_FALSE(early);
  EXPECT_NE(early.error().find("has not been downloaded"), std::string::npos);
}

// The pair 0.1.9 and 0.1.10 shows that parts compare as numbers, since as text 0.1.9 would come
// last. A leading v is ignored, and a pre-release sorts below its release.
TEST(ReleaseVersions, CompareAsReleaseNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"0.1.16", "0.1.17", -1}, {"0.1.9", "0.1.10", -1}, {"1.0.0", "0.99.99", 1},
               {"v0.2.0", "0.2.0", 0},   {"0.2.0-rc1", "0.2.0", -1}, {"0.2.0-rc2", "0.2.0-rc1", 1}};
  for (auto& c : cases) {
    auto a = parse_release_version(c.a), b = parse_release_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    int r = compare_release_versions(*a, *b);
    // Reduces the result to -1, 0 or 1, so the comparison may return any positive or negative
    // number.
    EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " vs " << c.b;
  }
  for (const char* bad : {"", "1", "1.2", "1.2.x", "1.2.3-", "-1.2.3", "1.2.3 "})
    EXPECT_FALSE(parse_release_version(bad)) << bad;
}

// Each text gets one step further than the one before: not an object, no version, no entry for
// this platform, then an entry with a url but no signature.
TEST(ReleaseManifests, NameWhatIsMissing) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"platforms":{}})", "no version"},
      {R"({"version":"0.2.0","platforms":{}})", "no package for"},
      {R"({"version":"0.2.0","platforms":{")" + release_platform_key() + R"(":{"url":"https://x/p"}}})", "lacks url or signature"},
  };
  for (auto& c : cases) {
    auto m = parse_release_manifest(c.text, release_platform_key());
    ASSERT_FALSE(m) << c.text;
    EXPECT_NE(m.error().find(c.error), std::string::npos) << m.error();
  }
}

// The flag opens plain http for the loopback address only: another http host and a file address
// stay refused even with it set.
TEST(ReleaseAddresses, HttpsOrTheLoopbackStandIn) {
  struct Case {
    const char* url;
    bool loopback_allowed;
    bool ok;
  } cases[] = {{"https://releases.example.com/latest.json", false, true},
               {"http://releases.example.com/latest.json", true, false},
               {"http://127.0.0.1:8080/latest.json", false, false},
               {"http://127.0.0.1:8080/latest.json", true, true},
               {"file:///etc/passwd", true, false}};
  for (auto& c : cases) EXPECT_EQ(release_url_allowed(c.url, c.loopback_allowed), c.ok) << c.url;
}

TEST(MinisignKeys, AcceptTheFileTheLineOrTheFileInBase64) {
  SigningKey k;
  std::string file = k.public_text();
  // Drops the comment line and keeps the bare base64 line with its trailing newline.
  std::string line = file.substr(file.find('\n') + 1);
  std::string wrapped = base64_encode(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  for (const auto& text : {file, line, wrapped}) {
    auto parsed = parse_minisign_key(text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->key_id, k.id);
  }
  // Four base64 characters hold at most 3 bytes, far short of the 42 a key needs.
  EXPECT_FALSE(parse_minisign_key("untrusted comment: x\nAAAA\n"));
}

}  // namespace
}  // namespace kv
