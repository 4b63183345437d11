// One HTTP request and its answer, as the HTTP client plug-in and the network module pass them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kv {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The most of a response body that is taken in: the whole body goes on to the page (in base64),
// and a server that never stops sending must not take the process's memory first.
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{64} << 20;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;
  std::string url;           // the URL that answered
  Headers headers;
  std::string body;
  std::string redirect_url;  // absolute, for a 3xx answer with a Location
};

}  // namespace kv
