// What the network module (libkorvanel_net.so: libcurl) gives the core, which loads it at the
// first HTTP request: libcurl and the TLS, LDAP, SSH and Kerberos libraries under it would
// otherwise cost every process their loading time before `main`.
#pragma once

#include <string>

#include "core/expected.h"
#include "plugins/http_types.h"
#include "updater/release_fetch.h"

namespace kv {

inline constexpr const char* kNetModuleFile = "libkorvanel_net.so";
inline constexpr const char* kNetModuleEntry = "korvanel_net_module_api";
inline constexpr int kNetModuleAbi = 1;

// Every function is safe to call from any thread and throws nothing but bad_alloc.
struct NetModuleApi {
  int abi;
  // One request, redirects not followed (30 s timeout, TLS verified).
  Expected<HttpResponse, std::string> (*send_request)(const HttpRequest& request);
  // A release manifest or package: `url` already checked by release_url_allowed.
  Expected<std::string, std::string> (*fetch_release_text)(const std::string& url, bool allow_loopback_http);
  Expected<Unit, std::string> (*download_release_file)(const std::string& url, bool allow_loopback_http, int fd,
                                                       const DownloadEvent& on_event);
};

// The process's network module beside the core library, opened at the first call (thread-safe;
// one attempt per process), or "HTTP client could not start: <reason>".
Expected<const NetModuleApi*, std::string> net_module();

}  // namespace kv
