// Fetching the release manifest and streaming a package to a file, over HTTPS (plain HTTP only to
// 127.0.0.1 when the build allows a stand-in release server). No function throws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/expected.h"

namespace kv {

// Whether `url` may be fetched: https to any host, or http to 127.0.0.1 when allowed.
bool release_url_allowed(const std::string& url, bool allow_loopback_http);

// The body of a 200 answer (at most 1 MiB), or why there is none.
Expected<std::string, std::string> fetch_release_text(const std::string& url, bool allow_loopback_http);

// Progress of a download: "Started" with the announced length (absent when the server sends
// none), "Progress" with the bytes that arrived since the last report, "Finished".
using DownloadEvent = std::function<void(const std::string& event, std::optional<uint64_t> value)>;

inline constexpr uint64_t kMaxPackageBytes = 2ull << 30;

// Writes the body of a 200 answer to `fd` (from its current offset) and reports progress; stops
// at kMaxPackageBytes or when the transfer stalls for a minute.
Expected<Unit, std::string> download_release_file(const std::string& url, bool allow_loopback_http, int fd,
                                                  const DownloadEvent& on_event);

}  // namespace kv
