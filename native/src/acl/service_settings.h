// The hosted services whose addresses are settings ("identity_service_url", "backend_url"):
// their origins join the HTTP client's URL patterns when the application starts. Plain values;
// nothing throws.
#pragma once

#include <string>
#include <vector>

#include "acl/url_pattern.h"
#include "commands/app_handle.h"
#include "json/json.h"

namespace kv {

inline constexpr const char* kIdentityUrlSetting = "identity_service_url";
inline constexpr const char* kBackendUrlSetting = "backend_url";

// False in a release build: there, stand-in services on 127.0.0.1 over plain HTTP are refused.
bool loopback_services_allowed();

// The origin of an https service address (or http://127.0.0.1 when loopback services are
// allowed) as a whole-origin pattern; nothing for any other text.
std::optional<UrlPattern> service_origin_pattern(const std::string& address);

// The patterns of both settings in `settings` (an object of text values); unusable or missing
// addresses add nothing.
std::vector<UrlPattern> settings_service_scope(const Json& settings);

// `build_scope` followed by the patterns of the services named in the settings file of `app`
// (read once; an unreadable file adds nothing).
std::vector<UrlPattern> http_scope_with_settings(std::vector<UrlPattern> build_scope, const AppHandle& app);

}  // namespace kv
