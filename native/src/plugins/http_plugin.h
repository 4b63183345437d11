// The HTTP client plug-in: one request, redirects followed by hand so that every hop's URL is
// checked against the URL patterns before it is fetched.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "acl/url_pattern.h"
#include "commands/dispatcher.h"
#include "plugins/http_types.h"

namespace kv {

// Sends one request without following redirects; an error text when no answer came.
using HttpHop = std::function<Expected<HttpResponse, std::string>(const HttpRequest&)>;

// The libcurl hop (30 s timeout, TLS verified), in the network module, which loads at the first
// request: "HTTP client could not start: <reason>" when it cannot.
HttpHop curl_hop();

inline constexpr int kMaxRedirects = 10;

// Sends the request through `hop`, following up to kMaxRedirects redirects. A URL outside the
// patterns, first or after a redirect, is refused before it is sent: "url not allowed on the
// configured scope: <url>". 303 (and 301/302 of a POST) continue as GET without a body.
Expected<HttpResponse, std::string> fetch_in_scope(const std::vector<UrlPattern>& scope, HttpRequest request,
                                                   const HttpHop& hop);

// plugin:http|fetch {method, url, headers: [[name, value]...], body}: answers
// {status, url, headers, body (base64)} or the error text.
CommandResult run_http_fetch(const std::vector<UrlPattern>& scope, const Json& args, const HttpHop& hop);

}  // namespace kv
