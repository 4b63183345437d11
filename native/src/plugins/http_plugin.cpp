/*
 * Runs one HTTP request for the page. The JSON arguments become a request, a loop sends it hop by
 * hop through a replaceable function, and the last answer is turned back into JSON with its body
 * in base64. The loop, not the hop, decides on redirects, so a hop must return a 3xx answer as it
 * came.
 */
#include "plugins/http_plugin.h"

#include "net/net_module_api.h"
#include "core/base64.h"

namespace kv {

namespace {

// Other 3xx codes, such as 304, count as final answers.
bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

HttpHop curl_hop() {
  return [](const HttpRequest& req) -> Expected<HttpResponse, std::string> {
    auto net = net_module();
    if (!net) return unexpected(net.error());
    return (*net)->send_request(req);
  };
}

Expected<HttpResponse, std::string> fetch_in_scope(const std::vector<UrlPattern>& scope, HttpRequest request,
                                                   const HttpHop& hop) {
  for (int hops = 0;; ++hops) {
    if (!url_allowed(scope, request.url)) return unexpected("url not allowed on the configured scope: " + request.url);
    auto res = hop(request);
    if (!res || !is_redirect(res->status) || res->redirect_url.empty()) return res;
    // The count is checked after the answer, so with a limit of 10 up to 11 requests go out, and a
    // redirect in the eleventh answer is the error.
    if (hops == kMaxRedirects) return unexpected(std::string("too many redirects"));
    // A POST answered with 302 goes on as a GET with no body, while a PUT answered with 302 or a
    // POST answered with 307 is repeated with its method and body.
    if (res->status == 303 || ((res->status == 301 || res->status == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
    }
    request.url = res->redirect_url;
  }
}

CommandResult run_http_fetch(const std::vector<UrlPattern>& scope, const Json& args, const HttpHop& hop) {
  if (!args.is_object() || !args.contains("url") || !args["url"].is_string())
    return unexpected(std::string("invalid args: expected {url}"));
  HttpRequest req;
  req.url = args["url"].get<std::string>();
  if (args.contains("method") && args["method"].is_string()) req.method = args["method"].get<std::string>();
  if (args.contains("body") && args["body"].is_string()) req.body = args["body"].get<std::string>();
  if (args.contains("headers") && args["headers"].is_array())
    for (const auto& h : args["headers"])
      if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
        req.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
  // A line break would end the header early and turn the rest into another one, and a colon would
  // split the name. Entries that are not pairs of strings were already skipped above.
  for (const auto& [k, v] : req.headers)
    if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos)
      return unexpected(std::string("invalid header"));
  auto res = fetch_in_scope(scope, std::move(req), hop);
  if (!res) return unexpected(res.error());
  Json headers = Json::array();
  for (const auto& [k, v] : res->headers) headers.push_back(Json::array({k, v}));
  return Json{{"status", res->status},
              {"url", res->url},
              {"headers", headers},
              {"body", base64_encode(res->body)}};
}

}  // namespace kv
