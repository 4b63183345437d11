/*
 * Turns the service addresses in the user's settings into URL patterns and appends them to the
 * scope fixed at build time.
 */
#include "acl/service_settings.h"

#include "settings/settings.h"

namespace kv {

bool loopback_services_allowed() {
#ifdef KORVANEL_RELEASE_BUILD
  return false;
#else
  return true;
#endif
}

std::optional<UrlPattern> service_origin_pattern(const std::string& address) {
  auto u = parse_http_url(address);
  if (!u) return std::nullopt;
  if (u->scheme != "https" && !(loopback_services_allowed() && u->host == "127.0.0.1")) return std::nullopt;
  // The address's own path is dropped in favour of "/".
  return UrlPattern{u->scheme, u->host, u->port, "/"};
}

std::vector<UrlPattern> settings_service_scope(const Json& settings) {
  std::vector<UrlPattern> out;
  if (!settings.is_object()) return out;
  for (const char* key : {kIdentityUrlSetting, kBackendUrlSetting}) {
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_string()) continue;
    if (auto p = service_origin_pattern(it->get<std::string>())) out.push_back(*p);
  }
  return out;
}

std::vector<UrlPattern> http_scope_with_settings(std::vector<UrlPattern> build_scope, const AppHandle& app) {
  // If the settings cannot be loaded, the build scope is returned unchanged.
  if (auto settings = load_settings(app)) {
    auto extra = settings_service_scope(*settings);
    build_scope.insert(build_scope.end(), extra.begin(), extra.end());
  }
  return build_scope;
}

}  // namespace kv
