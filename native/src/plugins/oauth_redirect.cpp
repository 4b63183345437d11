/*
 * Waits on a loopback port for a browser's sign-in redirect and passes its URL to a callback. The
 * caller gets the port at once, while a detached thread accepts clients one at a time until one
 * asks for the callback path or the deadline passes. A counter shared with those threads limits
 * how many wait, and each accepted start must give its place back exactly once.
 */
#include "plugins/oauth_redirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/unique_fd.h"

namespace kv {

namespace {

constexpr std::size_t kMaxRequest = 8192;
constexpr const char* kDonePage =
    "<!doctype html><meta charset=utf-8><title>Korvanel</title>"
    "<p style=\"font:16px system-ui;margin:3em\">Signed in. You can close this tab and return to Korvanel.</p>";

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as waiting forever.
int ms_until(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The request head, read within `limit` (a slow or silent client gets nothing).
std::string read_head(int fd, Clock::time_point limit) {
  std::string head;
  char buf[1024];
  // The whole head is searched each time, since the blank line may arrive split over two reads.
  // The size is tested before a read, so the head can pass the limit by almost one buffer.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequest) {
    pollfd p{fd, POLLIN, 0};
    // The remaining time is worked out anew each round, so a client sending single bytes cannot
    // stretch the limit.
    int n = ::poll(&p, 1, ms_until(limit));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    head.append(buf, static_cast<std::size_t>(got));
  }
  return head;
}

// Without MSG_NOSIGNAL, a browser that has already hung up could end the process with SIGPIPE. The
// result is ignored, as the wait does not depend on delivery.
void answer(int fd, int status, const char* reason, const std::string& body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
}

// The request target of a "GET <target> HTTP/1.x" head; empty otherwise.
std::string get_target(const std::string& head) {
  // For "GET /callback?x=1 HTTP/1.1" the target runs from index 4 to the next space:
  // "/callback?x=1".
  if (head.rfind("GET ", 0) != 0) return {};
  auto end = head.find(' ', 4);
  if (end == std::string::npos) return {};
  return head.substr(4, end - 4);
}

}  // namespace

Expected<uint16_t, std::string> OAuthRedirects::listen(std::function<void(const std::string& url)> on_redirect,
                                                       std::chrono::milliseconds wait) {
  // fetch_add returns the count before the addition, so the fifth caller sees 4, takes its
  // addition back and is refused.
  if (waiting_->fetch_add(1) >= kMaxWaiting) {
    waiting_->fetch_sub(1);
    return unexpected(std::string("too many sign-ins are waiting"));
  }
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port was left at zero, so the system picks a free one, and getsockname then tells which.
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.get(), 8) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    waiting_->fetch_sub(1);
    return unexpected(std::string("cannot listen for the sign-in redirect: ") + std::strerror(errno));
  }
  uint16_t port = ntohs(a.sin_port);
  // The thread owns the socket and its own reference to the counter. The deadline is fixed here,
  // so stray requests do not prolong the wait.
  std::thread([waiting = waiting_, fd = std::move(fd), port, on_redirect = std::move(on_redirect), end = Clock::now() + wait] {
    for (;;) {
      pollfd p{fd.get(), POLLIN, 0};
      int n = ::poll(&p, 1, ms_until(end));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      UniqueFd client(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) continue;
      // Clients are served in turn, so a silent one may hold up the real redirect for five seconds
      // at most.
      std::string target = get_target(read_head(client.get(), std::min(end, Clock::now() + std::chrono::seconds(5))));
      // The question mark is part of the prefix, so "/callbacks" gets a 404.
      if (target != "/callback" && target.rfind("/callback?", 0) != 0) {
        answer(client.get(), 404, "Not Found", "");
        continue;
      }
      // Answered first, so the browser does not wait for the callback to finish.
      answer(client.get(), 200, "OK", kDonePage);
      on_redirect("http://127.0.0.1:" + std::to_string(port) + target);
      break;
    }
    waiting->fetch_sub(1);
  }).detach();
  return port;
}

}  // namespace kv
