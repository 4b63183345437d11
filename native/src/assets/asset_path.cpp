/*
 * Maps a request path to the key of a built file and a file name to its content type. The path is
 * cut at the query, decoded once, and only then checked segment by segment, so escaped text meets
 * the same checks as plain text.
 */
#include "assets/asset_path.h"

#include <array>
#include <utility>

namespace kv {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> asset_key_for_request(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // Both hex digits must exist: in "/a%2" the '%' is at 2 and the size is 4, so 4 >= 4 refuses
      // it.
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hex(path[i + 1]), lo = hex(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // The decoded character is not scanned again, so "%252e" gives the text "%2e" and not a dot.
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0' || c == '\\') return std::nullopt;
    out += c;
  }
  // Runs on the decoded text, so "%2e%2e" is caught as ".." and "%2f" separates segments.
  for (std::size_t start = 1; start <= out.size();) {
    auto end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    auto seg = std::string_view(out).substr(start, end - start);
    if (seg == "." || seg == "..") return std::nullopt;
    start = end + 1;
  }
  if (out == "/") return std::string("/index.html");
  return out;
}

std::string mime_type_for(std::string_view name) {
  static const std::array<std::pair<const char*, const char*>, 20> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".md", "text/markdown; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".typ", "text/plain; charset=utf-8"},
  }};
  auto dot = name.rfind('.');
  auto slash = name.rfind('/');
  // The dot must follow the last slash: "/v1.2/readme" has no extension and gets the default type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(name.substr(dot));
    for (auto& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [e, t] : types)
      if (ext == e) return t;
  }
  return "application/octet-stream";
}

}  // namespace kv
