/*
 * Sends one HTTP request through libcurl and collects status, headers and body into a response.
 * The callbacks fill that response while curl_easy_perform runs, so the sinks, the header list and
 * the request must outlive the call. A status such as 404 or 500 still counts as success here;
 * errors stand for a client that could not start, a failed transfer or a body over the cap.
 */
#include "net/module/curl_requests.h"

#include <curl/curl.h>

#include <memory>

#include "net/module/curl_global.h"

namespace kv {

namespace {

struct BodySink {
  std::string& body;
  bool too_large = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t n, void* out) {
  auto* sink = static_cast<BodySink*>(out);
  // Compared by subtraction so that no sum can overflow; the stored body never exceeds the cap, so
  // the difference cannot wrap.
  if (size * n > kMaxResponseBodyBytes - sink->body.size()) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  sink->body.append(data, size * n);
  return size * n;
}

std::size_t append_header(char* data, std::size_t size, std::size_t n, void* out) {
  std::string line(data, size * n);
  auto* headers = static_cast<Headers*>(out);
  if (line.rfind("HTTP/", 0) == 0) headers->clear();  // a new status line (e.g. after 100)
  // The first colon splits the line, so "X-Time: 10:30" keeps 10:30 whole as its value.
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    auto value = line.substr(colon + 1);
    auto b = value.find_first_not_of(" \t");
    auto e = value.find_last_not_of(" \t\r\n");
    headers->emplace_back(line.substr(0, colon), b == std::string::npos ? "" : value.substr(b, e - b + 1));
  }
  return size * n;
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Expected<HttpResponse, std::string> curl_send_request(const HttpRequest& req) {
  if (!curl_ready()) return unexpected(std::string("HTTP client could not start"));
  CurlHandle curl(curl_easy_init());
  if (!curl) return unexpected(std::string("HTTP client could not start"));
  HttpResponse res;
  std::unique_ptr<curl_slist, SlistDeleter> list;
  // curl_slist_append returns the list's head, so ownership is released first and then taken back;
  // otherwise reset would free the list just extended.
  for (const auto& [k, v] : req.headers) list.reset(curl_slist_append(list.release(), (k + ": " + v).c_str()));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  // CURLOPT_CUSTOMREQUEST changes only the method word. Setting the fields even for an empty POST,
  // PUT or PATCH makes libcurl send a body of length 0. libcurl reads the body in place, without a
  // copy.
  if (!req.body.empty() || req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(req.body.size()));
  } else if (req.method == "HEAD") {
    // Without this libcurl would wait for a body that a HEAD answer only announces.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
  BodySink body{res.body};
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, append_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &res.headers);
  CURLcode rc = curl_easy_perform(c);
  if (body.too_large) return unexpected(std::string("response body larger than 64 MiB"));
  if (rc != CURLE_OK) return unexpected(std::string("request failed: ") + curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  res.status = static_cast<int>(status);
  res.url = req.url;
  char* location = nullptr;
  // The target of a redirect that was not followed; the string belongs to the handle, hence the
  // copy.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) res.redirect_url = location;
  return res;
}

}  // namespace kv
