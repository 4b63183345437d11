// The sign-in redirect listener on 127.0.0.1 and the service addresses taken from the settings.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "acl/service_settings.h"
#include "plugins/oauth_redirect.h"

namespace kv {
namespace {

// Sends one request head and answers the status line (empty when the connection failed).
std::string get(uint16_t port, const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return {};
  }
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[512];
  // Reads until the peer closes the connection or an error occurs, so a server that kept the
  // connection open after its answer would block the test here.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  // Without a line break find() gives npos and the whole text is returned, so a connection closed
  // without an answer also yields an empty string.
  return out.substr(0, out.find("\r\n"));
}

TEST(OAuthRedirects, TakesOneCallbackAndIgnoresOtherPaths) {
  OAuthRedirects redirects;
  // Hands the URL over even if the callback runs on another thread. A second set_value would
  // throw, so the promise allows for one call only.
  std::promise<std::string> got;
  auto port = redirects.listen([&](const std::string& url) { got.set_value(url); });
  ASSERT_TRUE(port) << port.error();
  EXPECT_EQ(get(*port, "/favicon.ico"), "HTTP/1.1 404 Not Found");
  // Getting an answer here also shows that the 404 before it did not use up the listener.
  EXPECT_EQ(get(*port, "/callback?code=abc&state=xyz"), "HTTP/1.1 200 OK");
  EXPECT_EQ(got.get_future().get(), "http://127.0.0.1:" + std::to_string(*port) + "/callback?code=abc&state=xyz");
  // One-shot: the listener is gone once the redirect arrived.
  for (int i = 0; i < 50 && !get(*port, "/callback").empty(); ++i) usleep(10000);
  EXPECT_EQ(get(*port, "/callback"), "");
}

TEST(OAuthRedirects, AFewAtOnceAndEachEndsAtItsTimeOut) {
  OAuthRedirects redirects;
  int called = 0;
  for (int i = 0; i < OAuthRedirects::kMaxWaiting; ++i)
    ASSERT_TRUE(redirects.listen([&](const std::string&) { ++called; }, std::chrono::milliseconds(150)));
  // Refused because the listeners above hold every place; this has to run within their 150 ms.
  auto refused = redirects.listen([](const std::string&) {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "too many sign-ins are waiting");
  // 400 ms is well past the 150 ms limit, so the places should be free again for the next listen.
  usleep(400000);
  EXPECT_TRUE(redirects.listen([](const std::string&) {}, std::chrono::milliseconds(10)));
  // A listener that times out ends silently, without calling its callback.
  EXPECT_EQ(called, 0);
}

TEST(ServiceSettings, OnlyHttpsOrTheLoopbackStandInJoinTheScope) {
  struct Case {
    const char* address;
    const char* pattern;  // scheme://host:port, or "" for none
  } cases[] = {
      {"https://id.example.com/realms/x", "https://id.example.com:443"},
      {"https://id.example.com:8443", "https://id.example.com:8443"},
      {"http://127.0.0.1:9000/", "http://127.0.0.1:9000"},
      {"http://id.example.com/", ""},
      {"http://localhost:9000/", ""},
      {"ftp://id.example.com/", ""},
      {"https://user@id.example.com/", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto p = service_origin_pattern(c.address);
    std::string text = p ? p->scheme + "://" + p->host + ":" + std::to_string(p->port) : "";
    EXPECT_EQ(text, c.pattern) << c.address;
  }
  // One of the three entries may count: backend_url is plain http to another host, and "other" is
  // https but not a key that is looked at.
  Json settings{{"identity_service_url", "https://id.example.com"}, {"backend_url", "http://nope.example.com"}, {"other", "https://x.example.com"}};
  auto scope = settings_service_scope(settings);
  ASSERT_EQ(scope.size(), 1u);
  EXPECT_TRUE(url_allowed(scope, "https://id.example.com/.well-known/openid-configuration"));
  EXPECT_FALSE(url_allowed(scope, "https://x.example.com/"));
}

}  // namespace
}  // namespace kv
