// The network module's entry point: the table the core asks for when it loads the module.
#include <curl/curl.h>

#include "net/module/curl_global.h"
#include "net/module/curl_release_fetch.h"
#include "net/module/curl_requests.h"
#include "net/net_module_api.h"

namespace kv {

bool curl_ready() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

namespace {

const NetModuleApi kApi{kNetModuleAbi, curl_send_request, curl_fetch_release_text, curl_download_release_file};

}  // namespace

}  // namespace kv

extern "C" __attribute__((visibility("default"))) const kv::NetModuleApi* korvanel_net_module_api() { return &kv::kApi; }
