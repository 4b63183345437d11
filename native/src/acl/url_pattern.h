// URL patterns of the HTTP client: an exact origin (scheme, host, port) and a path prefix, as in
// "https://api.example.com/**" or "https://dash.example.com/t/**". Plain values; none throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/service_hosts.h"

namespace kv {

struct ParsedUrl {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case
  int port = 0;        // the scheme's default when not given
  std::string path;    // with dot segments removed; "/" when empty
};

// Strict parse of an absolute http(s) URL. Refused: other schemes, user information ("a@b"),
// back-slashes, blanks and control characters, an empty or malformed host or port, and
// percent-encoded dots or slashes in the path (which servers may decode into other paths).
std::optional<ParsedUrl> parse_http_url(std::string_view url);

struct UrlPattern {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string path_prefix;  // "/" or "/t/": a whole-component prefix
};

// "https://host[/path]/**" patterns; nothing for any other text.
std::optional<UrlPattern> parse_url_pattern(std::string_view pattern);

bool url_allowed(const std::vector<UrlPattern>& patterns, std::string_view url);

// The four patterns of the capability for these hosts; an empty host gives no pattern.
std::vector<UrlPattern> http_scope(const ServiceHosts& hosts);

}  // namespace kv
