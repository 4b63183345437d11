/*
 * Runs blocking HTTP transfers with libcurl, one into a capped string and one into a file
 * descriptor with progress events. Both take a fresh handle from open_curl, which sets the
 * protocol, redirect and stall rules. libcurl hands each body chunk to a callback, which stops the
 * transfer by returning 0 and leaves the reason in its sink. The sink's flags are therefore
 * checked before libcurl's own result code, which would only tell of a write error.
 */
#include "net/module/curl_release_fetch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "net/module/curl_global.h"

namespace kv {

namespace {

CurlHandle open_curl(const std::string& url, bool allow_loopback_http) {
  if (!curl_ready()) return nullptr;
  CurlHandle curl(curl_easy_init());
  if (!curl) return nullptr;
  CURL* c = curl.get();
  const char* protocols = allow_loopback_http ? "http,https" : "https";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects are followed only without the loopback allowance, and then only to https targets, at
  // most 10 of them.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, allow_loopback_http ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Gives up when the rate stays below 1 byte per second for 60 seconds. No overall limit is set
  // here, so a long download can go on while data arrives.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  return curl;
}

long status_of(CURL* c) {
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

struct TextSink {
  std::string body;
  bool too_long = false;
};

std::size_t append_text(char* data, std::size_t size, std::size_t n, void* out) {
  auto* sink = static_cast<TextSink*>(out);
  // Exactly 1 MiB (1,048,576 bytes) still fits; one byte more stops the transfer.
  if (sink->body.size() + size * n > (1u << 20)) {
    sink->too_long = true;
    return 0;
  }
  sink->body.append(data, size * n);
  return size * n;
}

struct FileSink {
  CURL* curl = nullptr;
  int fd = -1;
  const DownloadEvent* on_event = nullptr;
  bool started = false;
  uint64_t written = 0;
  uint64_t unreported = 0;
  std::chrono::steady_clock::time_point last_report;
  int write_errno = 0;
  bool bad_status = false;
  bool too_large = false;
};

std::size_t write_file(char* data, std::size_t size, std::size_t n, void* out) {
  auto* sink = static_cast<FileSink*>(out);
  std::size_t len = size * n;
  if (!sink->started) {
    sink->started = true;
    // The headers are complete by the first body chunk, so an error page is rejected before any of
    // it reaches the file.
    if (status_of(sink->curl) != 200) {
      sink->bad_status = true;
      return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    (*sink->on_event)("Started", length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
    sink->last_report = std::chrono::steady_clock::now();
  }
  if (sink->written + len > kMaxPackageBytes) {
    sink->too_large = true;
    return 0;
  }
  // write may take only part of the chunk or be interrupted by a signal, so it repeats until all
  // len bytes are out.
  for (std::size_t done = 0; done < len;) {
    ssize_t w = ::write(sink->fd, data + done, len - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      sink->write_errno = errno;
      return 0;
    }
    done += static_cast<std::size_t>(w);
  }
  sink->written += len;
  sink->unreported += len;
  // One event per chunk would flood the page; a few per second is enough for a progress bar.
  auto now = std::chrono::steady_clock::now();
  // Progress carries the bytes since the previous event, not the total: chunks of 16000, 16000 and
  // 8000 bytes, with only the last one past the 100 ms, give one event of 40000.
  if (now - sink->last_report >= std::chrono::milliseconds(100)) {
    (*sink->on_event)("Progress", sink->unreported);
    sink->unreported = 0;
    sink->last_report = now;
  }
  return len;
}

}  // namespace

Expected<std::string, std::string> curl_fetch_release_text(const std::string& url, bool allow_loopback_http) {
  auto curl = open_curl(url, allow_loopback_http);
  if (!curl) return unexpected(std::string("HTTP client could not start"));
  TextSink sink;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_text);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  CURLcode rc = curl_easy_perform(curl.get());
  if (sink.too_long) return unexpected(std::string("manifest: larger than 1 MiB"));
  if (rc != CURLE_OK) return unexpected(std::string("request failed: ") + curl_easy_strerror(rc));
  if (long status = status_of(curl.get()); status != 200)
    return unexpected("manifest: the server answered " + std::to_string(status));
  return std::move(sink.body);
}

// fd stays the caller's: it is neither closed nor rewound here, and after a failure it may hold
// part of the package.
Expected<Unit, std::string> curl_download_release_file(const std::string& url, bool allow_loopback_http, int fd,
                                                       const DownloadEvent& on_event) {
  auto curl = open_curl(url, allow_loopback_http);
  if (!curl) return unexpected(std::string("HTTP client could not start"));
  FileSink sink;
  sink.curl = curl.get();
  sink.fd = fd;
  sink.on_event = &on_event;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(curl.get());
  // A response without a body never reaches write_file, so its status is checked here.
  if (sink.bad_status || (rc == CURLE_OK && status_of(curl.get()) != 200))
    return unexpected("download: the server answered " + std::to_string(status_of(curl.get())));
  if (sink.too_large) return unexpected(std::string("download: package larger than 2 GiB"));
  if (sink.write_errno) return unexpected(std::string("download: cannot write package: ") + std::strerror(sink.write_errno));
  if (rc != CURLE_OK) return unexpected(std::string("download failed: ") + curl_easy_strerror(rc));
  // An empty 200 response has sent no Started yet; this way Started still comes before Finished.
  if (!sink.started) on_event("Started", uint64_t{0});
  // Bytes that arrived after the last timed event would otherwise go unreported.
  if (sink.unreported) on_event("Progress", sink.unreported);
  on_event("Finished", std::nullopt);
  return Unit{};
}

}  // namespace kv
