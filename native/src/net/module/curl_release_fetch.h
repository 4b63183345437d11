// The updater's transfers over libcurl; the URL is checked by the caller.
#pragma once

#include <string>

#include "core/expected.h"
#include "updater/release_fetch.h"

namespace kv {

Expected<std::string, std::string> curl_fetch_release_text(const std::string& url, bool allow_loopback_http);
Expected<Unit, std::string> curl_download_release_file(const std::string& url, bool allow_loopback_http, int fd,
                                                       const DownloadEvent& on_event);

}  // namespace kv
