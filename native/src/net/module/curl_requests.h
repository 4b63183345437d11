// The HTTP client plug-in's single hop over libcurl.
#pragma once

#include <string>

#include "core/expected.h"
#include "plugins/http_types.h"

namespace kv {

// One request, redirects not followed (30 s timeout, TLS verified).
Expected<HttpResponse, std::string> curl_send_request(const HttpRequest& req);

}  // namespace kv
