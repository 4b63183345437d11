// The handler of the `korvanel` URI scheme: page and tile images as PNG or raw RGBA bodies (a
// whole page also grey or as runs, when asked for), cached in AppState's two LRU caches. A plain function of the request URI, so the shell, the dev
// host and the command-line harness call the same code. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "pdf/mupdf_doc.h"
#include "pdf/rgba_body.h"

namespace kv {

// The body is shared with the cache, so answering a hit copies nothing; never null.
struct ProtocolResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  SharedBytes body = std::make_shared<const Bytes>();
};

inline constexpr const char* kRgbaContentType = "application/x-mupdf-rgba";

// Answers one request; of the URI only its path and query are read. `accept` is the request's
// Accept header: a whole page without colour goes as a grey body (grey_body.h) when it lists that
// type, else as runs (runs_body.h) when it lists that type and they are smaller; the cache keeps
// the RGBA body either way.
ProtocolResponse handle_page_image_request(AppState& state, const std::string& uri, std::string_view accept = {});

// The 200 answer around an RgbaBody.
ProtocolResponse ok_rgba(SharedBytes body);

// The RGBA page cache variant: "rgba_" and the zoom with 3 decimals.
std::string rgba_page_variant(float zoom);
// The PNG page cache variant: the zoom with 2 decimals.
std::string png_page_variant(float zoom);

// True while KORVANEL_PROTOCOL_VERBOSE is set (any value); read at every log point.
bool protocol_verbose_logs();

}  // namespace kv
