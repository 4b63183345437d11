#include "plugins/http_plugin.h"

#include <curl/curl.h>

#include <memory>

#include "plugins/base64.h"

namespace kv {

namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

std::size_t append_header(char* data, std::size_t size, std::size_t n, void* out) {
  std::string line(data, size * n);
  auto* headers = static_cast<Headers*>(out);
  if (line.rfind("HTTP/", 0) == 0) headers->clear();  // a new status line (e.g. after 100)
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    auto value = line.substr(colon + 1);
    auto b = value.find_first_not_of(" \t");
    auto e = value.find_last_not_of(" \t\r\n");
    headers->emplace_back(line.substr(0, colon), b == std::string::npos ? "" : value.substr(b, e - b + 1));
  }
  return size * n;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

HttpHop curl_hop() {
  return [](const HttpRequest& req) -> Expected<HttpResponse, std::string> {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) return unexpected(std::string("HTTP client could not start"));
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return unexpected(std::string("HTTP client could not start"));
    HttpResponse res;
    std::unique_ptr<curl_slist, SlistDeleter> list;
    for (const auto& [k, v] : req.headers) list.reset(curl_slist_append(list.release(), (k + ": " + v).c_str()));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    if (!req.body.empty() || req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(req.body.size()));
    } else if (req.method == "HEAD") {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &res.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, append_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &res.headers);
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) return unexpected(std::string("request failed: ") + curl_easy_strerror(rc));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    res.status = static_cast<int>(status);
    res.url = req.url;
    char* location = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) res.redirect_url = location;
    return res;
  };
}

Expected<HttpResponse, std::string> fetch_in_scope(const std::vector<UrlPattern>& scope, HttpRequest request,
                                                   const HttpHop& hop) {
  for (int hops = 0;; ++hops) {
    if (!url_allowed(scope, request.url)) return unexpected("url not allowed on the configured scope: " + request.url);
    auto res = hop(request);
    if (!res || !is_redirect(res->status) || res->redirect_url.empty()) return res;
    if (hops == kMaxRedirects) return unexpected(std::string("too many redirects"));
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
              {"body", base64_encode(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size())}};
}

}  // namespace kv
