// The redirect of a native application's sign-in (RFC 8252, loopback interface redirection): a
// one-shot listener on 127.0.0.1 that takes the browser's "GET /callback?..." and hands its URL
// to the page. The authorization code it carries is bound to the page's PKCE verifier.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/expected.h"

namespace kv {

class OAuthRedirects {
 public:
  // At most this many sign-ins wait at once; more are refused.
  static constexpr int kMaxWaiting = 4;

  // Binds 127.0.0.1 on a free port and waits on a thread of its own, for up to `wait`, for one
  // request to "/callback"; `on_redirect` then gets "http://127.0.0.1:<port>/callback?..." once
  // (never after the time-out). Other paths answer 404 and the wait goes on. The error is why no
  // listener could start. `on_redirect` runs on the listener's thread. Never throws.
  Expected<uint16_t, std::string> listen(std::function<void(const std::string& url)> on_redirect,
                                         std::chrono::milliseconds wait = std::chrono::minutes(10));

 private:
  // Shared with the listener threads, which may outlive this object.
  std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kv
