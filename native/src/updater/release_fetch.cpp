/*
 * Screens an address before any request is made: both fetch functions refuse what
 * release_url_allowed rejects, then obtain the network module and hand the call on, passing back
 * its error text if it cannot be had.
 */
#include "updater/release_fetch.h"

#include "acl/url_pattern.h"
#include "net/net_module_api.h"

namespace kv {

bool release_url_allowed(const std::string& url, bool allow_loopback_http) {
  auto parsed = parse_http_url(url);
  if (!parsed) return false;
  if (parsed->scheme == "https") return true;
  // The host is compared as text, so "localhost" is refused even when loopback is allowed.
  return allow_loopback_http && parsed->host == "127.0.0.1";
}

Expected<std::string, std::string> fetch_release_text(const std::string& url, bool allow_loopback_http) {
  // At most 200 characters of a refused address go into the error.
  if (!release_url_allowed(url, allow_loopback_http)) return unexpected("update address refused: " + url.substr(0, 200));
  auto net = net_module();
  if (!net) return unexpected(net.error());
  return (*net)->fetch_release_text(url, allow_loopback_http);
}

Expected<Unit, std::string> download_release_file(const std::string& url, bool allow_loopback_http, int fd,
                                                  const DownloadEvent& on_event) {
  if (!release_url_allowed(url, allow_loopback_http)) return unexpected("update address refused: " + url.substr(0, 200));
  auto net = net_module();
  if (!net) return unexpected(net.error());
  return (*net)->download_release_file(url, allow_loopback_http, fd, on_event);
}

}  // namespace kv
