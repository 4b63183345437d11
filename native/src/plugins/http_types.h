// One HTTP request and its answer, as the HTTP client plug-in and the network module pass them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kv {

using Headers = std::vector<std::pair<std::string, std::string>>;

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
