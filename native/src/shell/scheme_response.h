// Answering a custom-scheme request with a status, headers and a body that is shared, not copied.
#pragma once

#include <webkit2/webkit2.h>

#include "core/app_state.h"
#include "plugins/http_plugin.h"

namespace kv {

// Headers must include Content-Type: once headers are set, WebKit takes the type from them.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const Headers& headers, SharedBytes body);

}  // namespace kv
