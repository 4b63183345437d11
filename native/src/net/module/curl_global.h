// libcurl's process-wide start, once for the module, and the owner type of an easy handle.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace kv {

// Whether curl_global_init succeeded (called on the first use, thread-safe).
bool curl_ready();

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

}  // namespace kv
