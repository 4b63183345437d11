/*
 * Builds the text of the content security policy by filling one source list per directive and
 * joining the results with "; ". Configured host names go through add_host, which drops those that
 * are not plain, while fixed sources are put in directly. A directive that is present replaces
 * default-src instead of adding to it, so sources shared by several directives are repeated in
 * each list.
 */
#include "acl/csp.h"

namespace kv {

namespace {

using Sources = std::vector<std::string>;

void add_host(Sources& s, const char* scheme, const std::string& host, const char* prefix = "") {
  if (is_plain_host(host)) s.push_back(std::string(scheme) + "://" + prefix + host);
}

std::string directive(const char* name, const Sources& sources) {
  std::string out = name;
  for (const auto& s : sources) out += " " + s;
  return out;
}

}  // namespace

std::string build_csp(const ServiceHosts& h, bool dev_build, const std::vector<std::string>& script_hashes) {
  const Sources loopback = dev_build ? Sources{"http://localhost:*", "http://127.0.0.1:*"} : Sources{};
  const Sources scheme = {"http://korvanel.localhost", "korvanel:"};
  auto dev_zone = [&](Sources& s) {
    if (dev_build) add_host(s, "https", h.identity_dev_zone, "*.");
  };

  Sources def = {"'self'"};
  def.insert(def.end(), loopback.begin(), loopback.end());
  def.insert(def.end(), scheme.begin(), scheme.end());

  Sources connect = {"'self'"};
  connect.insert(connect.end(), loopback.begin(), loopback.end());
  add_host(connect, "https", h.identity);
  dev_zone(connect);
  add_host(connect, "https", h.backend);
  // An https source does not cover WebSocket connections, so the same host is listed again under
  // wss.
  add_host(connect, "wss", h.backend);
  connect.insert(connect.end(), {"ipc:", "http://ipc.localhost", "ipc://localhost"});
  connect.insert(connect.end(), scheme.begin(), scheme.end());
  connect.insert(connect.end(), {"blob:", "data:"});

  Sources img = {"'self'"};
  img.insert(img.end(), scheme.begin(), scheme.end());
  img.insert(img.end(), {"app:", "http://app.localhost", "app://localhost"});
  add_host(img, "https", h.identity);
  add_host(img, "https", h.identity_images);
  img.insert(img.end(), {"blob:", "data:"});

  // The sign-in screens are our own bundled code: no identity host may serve scripts.
  Sources script = {"'self'", "'unsafe-inline'", "'unsafe-eval'", "blob:"};
  // Once a hash is present, browsers that support hashes ignore 'unsafe-inline' in this directive,
  // so an inline script then runs only if its own hash is listed.
  script.insert(script.end(), script_hashes.begin(), script_hashes.end());

  Sources style = {"'self'", "'unsafe-inline'"};
  add_host(style, "https", h.identity);

  Sources frame = {"'self'"};
  add_host(frame, "https", h.identity);
  dev_zone(frame);
  add_host(frame, "https", h.bot_challenge);

  return directive("default-src", def) + "; " + directive("connect-src", connect) + "; " +
         directive("img-src", img) + "; " + directive("script-src", script) + "; " +
         directive("worker-src", {"'self'", "blob:"}) + "; " + directive("style-src", style) + "; " +
         directive("frame-src", frame);
}

}  // namespace kv
