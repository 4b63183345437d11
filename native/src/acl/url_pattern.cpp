/*
 * Decides which URLs the HTTP client may request. Patterns and requested URLs both go through
 * parse_http_url, so scheme, host, port and path are compared in one normalised form. http_scope
 * turns host names into patterns through parse_url_pattern, and url_allowed tests a URL against
 * such a list. Text that does not parse gives nothing, which url_allowed answers with false.
 */
#include "acl/url_pattern.h"

#include <algorithm>
#include <cctype>

namespace kv {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool valid_host(std::string_view h) {
  // 253 is the longest DNS name in text form. Refusing an edge dot keeps "example.com." from being
  // a second spelling of one host.
  if (h.empty() || h.front() == '.' || h.back() == '.' || h.size() > 253) return false;
  return std::all_of(h.begin(), h.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

// RFC 3986 section 5.2.4.
std::string remove_dot_segments(std::string_view in) {
  std::vector<std::string_view> out;
  std::size_t start = 1;
  bool trailing = false;
  // The "<=" lets a final slash yield one empty segment, so "/t/" keeps its slash; ".." at the
  // root pops nothing.
  while (start <= in.size()) {
    auto end = in.find('/', start);
    if (end == std::string_view::npos) end = in.size();
    auto seg = in.substr(start, end - start);
    trailing = false;
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else if (seg == ".") {
      trailing = true;
    } else {
      out.push_back(seg);
    }
    start = end + 1;
  }
  std::string path;
  for (auto s : out) path += "/" + std::string(s);
  // A path ending in a dot segment names a directory: "/a/b/.." becomes "/a/".
  if (trailing || path.empty()) path += "/";
  return path;
}

}  // namespace

bool is_plain_host(const std::string& host) { return valid_host(host); }

std::optional<ParsedUrl> parse_http_url(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || c == 0x7f) return std::nullopt;
  auto colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  ParsedUrl u;
  u.scheme = lower(url.substr(0, colon));
  if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
  auto rest = url.substr(colon + 3);
  auto auth_end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, auth_end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  auto port_colon = authority.rfind(':');
  u.port = u.scheme == "https" ? 443 : 80;
  if (port_colon != std::string_view::npos) {
    auto port = authority.substr(port_colon + 1);
    // At most five digits keeps std::stoi inside int, so it cannot throw. An IPv6 literal such as
    // "[::1]" stops here too, its port text being "1]".
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return std::nullopt;
    u.port = std::stoi(std::string(port));
    if (u.port == 0 || u.port > 65535) return std::nullopt;
    authority = authority.substr(0, port_colon);
  }
  if (!valid_host(authority)) return std::nullopt;
  u.host = lower(authority);
  std::string_view path = auth_end == std::string_view::npos ? std::string_view() : rest.substr(auth_end);
  path = path.substr(0, path.find_first_of("?#"));
  std::string lowered = lower(path);
  if (lowered.find("%2e") != std::string::npos || lowered.find("%2f") != std::string::npos ||
      lowered.find("%5c") != std::string::npos)
    return std::nullopt;
  u.path = path.empty() ? "/" : remove_dot_segments(path);
  return u;
}

std::optional<UrlPattern> parse_url_pattern(std::string_view pattern) {
  if (pattern.size() < 3 || pattern.substr(pattern.size() - 3) != "/**") return std::nullopt;
  auto base = parse_http_url(std::string(pattern.substr(0, pattern.size() - 2)));
  if (!base) return std::nullopt;
  return UrlPattern{base->scheme, base->host, base->port, base->path};
}

bool url_allowed(const std::vector<UrlPattern>& patterns, std::string_view url) {
  auto u = parse_http_url(url);
  if (!u) return false;
  for (const auto& p : patterns) {
    if (p.scheme != u->scheme || p.host != u->host || p.port != u->port) continue;
    // A starts-with test on the normalised path, so "/t/../x" is compared as "/x" and misses
    // "/t/".
    if (u->path.rfind(p.path_prefix, 0) == 0) return true;
  }
  return false;
}

std::vector<UrlPattern> http_scope(const ServiceHosts& hosts) {
  std::vector<UrlPattern> out;
  auto add = [&](const std::string& host, const char* path) {
    // A host holding '/', ':' or '@' would change what the joined URL means, so it is dropped
    // before the text is built.
    if (!is_plain_host(host)) return;
    if (auto p = parse_url_pattern("https://" + host + path + "**")) out.push_back(*p);
  };
  add(hosts.identity, "/");
  add(hosts.identity_api, "/");
  add(hosts.backend, "/");
  add(hosts.dashboard, "/t/");
  return out;
}

}  // namespace kv
