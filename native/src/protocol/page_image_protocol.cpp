/*
 * Answers page and tile image requests from a cache, from a render another thread has under way,
 * or by rendering. The URI is parsed into a Request whose CacheKey names the image; that key
 * serves both the cache and the table of renders under way. One thread leads the render of a key
 * while others asking for it wait for its outcome. The lead puts the image in the cache before it
 * finishes, so a later request finds it in one place or the other. The cache holds RGBA or PNG;
 * grey and runs bodies are made anew for each answer.
 */
#include "protocol/page_image_protocol.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "core/render_flights.h"
#include "protocol/float_text.h"
#include "protocol/grey_body.h"
#include "protocol/runs_body.h"

namespace kv {

namespace {

// The Rgba routes use rgba_cache and have one more path segment; the Png routes use page_cache.
enum class Route { PngPage, PngTile, RgbaPage, RgbaTile };

// The defaults stand for the keys a tile query leaves out, so "w=300" alone asks for a tile of 300
// by 150 at 0, 0.
struct TileRect {
  float x = 0, y = 0, w = 200, h = 150;
};

// One write a line: renders on several threads log at once, and a line must not be split by another.
void write_line(const std::string& line, std::FILE* to) {
  const std::string whole = line + '\n';
  std::fwrite(whole.data(), 1, whole.size(), to);
}

// Callers build the line before this check, so its text costs something even with logging off. The
// flush makes lines show at once when stdout is a pipe, where it would otherwise be buffered.
void log_out(const std::string& line) {
  if (!protocol_verbose_logs()) return;
  write_line(line, stdout);
  std::fflush(stdout);
}

void log_err(const std::string& line) {
  if (!protocol_verbose_logs()) return;
  write_line(line, stderr);
}

// The body stays the default empty one, not null. The origin header lets a page of another origin
// read the status; without it a fetch there would fail before a 413 could be told from other
// errors.
ProtocolResponse status_only(int status) {
  ProtocolResponse r;
  r.status = status;
  r.headers = {{"Access-Control-Allow-Origin", "*"}};
  return r;
}

ProtocolResponse not_found(const std::string& uri) {
  log_out("Protocol: Returning 404 for " + uri);
  return status_only(404);
}

ProtocolResponse ok_png(SharedBytes body) {
  ProtocolResponse r;
  r.headers = {{"Content-Type", "image/png"}, {"Access-Control-Allow-Origin", "*"}};
  r.body = std::move(body);
  return r;
}

// The path and query of a URI such as "korvanel://localhost/page/ID/0.png?zoom=3"; a bare path
// ("/page/...") is accepted too. Nothing is percent-decoded.
void split_uri(std::string_view uri, std::string& path, std::string& query) {
  std::string_view rest = uri;
  // The fragment is cut first, so a "?" inside it does not start a query, and the query is cut
  // before "://" is looked for, so a URL inside a value is not taken for the scheme.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  auto q = rest.find('?');
  query = q == std::string_view::npos ? std::string() : std::string(rest.substr(q + 1));
  if (q != std::string_view::npos) rest = rest.substr(0, q);
  auto scheme = rest.find("://");
  if (scheme != std::string_view::npos) {
    // Skipping the three characters of "://" makes the next slash the one that ends the host. A
    // URI with a host and no path comes out as "/".
    auto slash = rest.find('/', scheme + 3);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  path = rest.empty() ? std::string("/") : std::string(rest);
}

// Keeps empty pieces: "/page/ID/0.png" gives "", "page", "ID" and "0.png", and an empty text gives
// one empty piece. The views point into `s`, which must outlive them.
std::vector<std::string_view> split_all(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    auto pos = s.find(sep, start);
    out.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) return out;
    start = pos + 1;
  }
}

// Reads "12.png" or "12" as 12. Negative numbers parse as well; whether the page exists is settled
// at the render.
std::optional<int32_t> parse_page_piece(std::string_view piece) {
  while (piece.size() >= 4 && piece.substr(piece.size() - 4) == ".png") piece.remove_suffix(4);
  bool negative = false;
  if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
    negative = piece[0] == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked at each digit so that a long number cannot overflow the 64-bit value. 2147483648
    // itself passes here because it is valid after a minus sign; the check below refuses it
    // without one.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Applies the known keys of the query; a value that does not parse leaves the current value.
void read_query(const std::string& query, bool tile, float& zoom, TileRect& rect) {
  // Keys apply in order, so "zoom=2&zoom=4" ends at 4. On a page route the tile keys are ignored.
  for (auto piece : split_all(query, '&')) {
    auto eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = piece.substr(0, eq);
    auto value = parse_query_float(piece.substr(eq + 1));
    if (!value) continue;
    if (key == "zoom") zoom = *value;
    else if (tile && key == "x") rect.x = *value;
    else if (tile && key == "y") rect.y = *value;
    else if (tile && key == "w") rect.w = *value;
    else if (tile && key == "h") rect.h = *value;
  }
}

// The default tile gives "tile_0_0_200_150_6.0". The rectangle is rounded to whole numbers and the
// zoom to one decimal, so requests that agree after rounding share one cached image.
std::string tile_variant(const char* prefix, const TileRect& r, float zoom) {
  return std::string(prefix) + fixed_text(r.x, 0) + "_" + fixed_text(r.y, 0) + "_" + fixed_text(r.w, 0) + "_" +
         fixed_text(r.h, 0) + "_" + fixed_text(zoom, 1);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string key_text(const CacheKey& k) {
  return "(" + quoted(k.doc_id) + ", " + std::to_string(k.page) + ", " + quoted(k.variant) + ")";
}

// Walks the live map, so the caller must hold the documents lock.
std::string known_ids(const DocumentMap& docs) {
  std::string out = "[";
  bool first = true;
  for (const auto& [id, doc] : docs) {
    if (!first) out += ", ";
    out += quoted(id);
    first = false;
  }
  return out + "]";
}

// A poisoned cache is skipped for the request: no lookup, no insertion.
std::optional<SharedBytes> cache_lookup(Guarded<ImageCache>& cache, const CacheKey& key) {
  auto c = cache.lock();
  if (c.poisoned()) return std::nullopt;
  // The shared pointer is copied under the lock, so the body outlives a later eviction while it is
  // being sent.
  if (auto* hit = c->get(key)) return *hit;
  return std::nullopt;
}

void cache_insert(Guarded<ImageCache>& cache, const CacheKey& key, const SharedBytes& value) {
  auto c = cache.lock();
  if (!c.poisoned()) c->put(key, value);
}

// The body types a request takes besides RGBA.
struct Accepted {
  // Read for the RGBA page route alone; tiles and PNG images keep their one type.
  bool grey = false, runs = false;
};

ProtocolResponse ok_typed(Bytes body, const char* type) {
  ProtocolResponse r;
  r.headers = {{"Content-Type", type}, {"Access-Control-Allow-Origin", "*"}};
  r.body = std::make_shared<const Bytes>(std::move(body));
  return r;
}

// The answer of the RGBA page route: the grey body when it is asked for and stands for the page,
// else the runs body when it is asked for and smaller.
ProtocolResponse ok_page(SharedBytes body, Accepted accepted, const CacheKey& key) {
  if (accepted.grey) {
    // Nothing comes back for a page with a coloured or translucent pixel, and the runs body gets
    // its turn.
    if (auto grey = grey_body_from_rgba(*body)) {
      log_out("Protocol: RGBA page answered grey for " + key_text(key) + ", " + std::to_string(grey->size()) + " bytes");
      return ok_typed(std::move(*grey), kGreyContentType);
    }
  }
  if (accepted.runs) {
    if (auto runs = runs_body_from_rgba(*body)) {
      log_out("Protocol: RGBA page answered as runs for " + key_text(key) + ", " + std::to_string(runs->size()) + " bytes");
      return ok_typed(std::move(*runs), kRunsContentType);
    }
  }
  return ok_rgba(std::move(body));
}

bool is_rgba(Route route) { return route == Route::RgbaPage || route == Route::RgbaTile; }

// One parsed request.
struct Request {
  Route route;
  // A reference to the caller's string: a Request must not outlive the call that made it.
  const std::string& uri;
  CacheKey key;
  float zoom;
  TileRect rect;
  Accepted accepted;
};

// Cache hits, waited-for renders and fresh RGBA renders pass through here, so they are answered
// alike.
ProtocolResponse ok_image(const Request& r, SharedBytes body) {
  if (r.route == Route::RgbaPage) return ok_page(std::move(body), r.accepted, r.key);
  if (r.route == Route::RgbaTile) return ok_rgba(std::move(body));
  return ok_png(std::move(body));
}

// 413 for an RGBA image refused as too large (the front end then asks for tiles), else 404.
ProtocolResponse render_failed(const Request& r, const std::string& error) {
  // Rests on the wording of the renderer's message: without "too large" in it, the front end gets
  // a 404 and no cue to ask for tiles.
  if (is_rgba(r.route) && error.find("too large") != std::string::npos) return status_only(413);
  return not_found(r.uri);
}

// Renders the request's image (as its lead) and answers it.
ProtocolResponse render_and_answer(AppState& state, const Request& r, RenderFlights::Lead& lead) {
  const Route route = r.route;
  const bool rgba = is_rgba(route);
  const std::string& uri = r.uri;
  const CacheKey& key = r.key;
  const std::string& doc_id = key.doc_id;
  const int32_t page = key.page;
  const float zoom = r.zoom;
  const TileRect& rect = r.rect;
  Guarded<ImageCache>& cache = rgba ? state.rgba_cache : state.page_cache;
  // A render that ended between the lookup and the lead put its image in the cache first.
  if (auto hit = cache_lookup(cache, key)) {
    // The waiters get their copy of the pointer first, since the next line moves it away.
    lead.finish(RenderOutcome{*hit, {}});
    return ok_image(r, std::move(*hit));
  }

  // The guard lives until the function returns, so the document stays in the map for the whole
  // render.
  auto docs = state.documents.read();
  if (docs.poisoned()) {
    log_err(std::string(route == Route::PngPage ? "Protocol: Failed to lock documents mutex: "
                                                : "Protocol: Failed to lock documents: ") +
            AppError::state_lock().message());
    return not_found(uri);
  }
  auto it = docs->find(doc_id);
  if (it == docs->end()) {
    if (route == Route::PngPage)
      log_out("Protocol: Document ID " + doc_id + " NOT FOUND in state. Available keys: " + known_ids(*docs));
    else if (route == Route::RgbaPage)
      log_out("Protocol: Document ID " + doc_id + " not found");
    return not_found(uri);
  }
  MuPdfDoc& doc = *it->second;

  // PNG routes skip this check; a page they cannot draw comes back as a render error and ends in a
  // 404 too.
  if (rgba && (page < 0 || page >= doc.page_count())) {
    log_err(std::string(route == Route::RgbaPage ? "Protocol: RGBA page out of range: doc="
                                                 : "Protocol: RGBA tile page out of range: doc=") +
            doc_id + ", page=" + std::to_string(page) + ", page_count=" + std::to_string(doc.page_count()));
    return status_only(404);
  }

  if (!rgba) {
    auto png = route == Route::PngPage ? doc.render_page_to_buffer(page, zoom)
                                       : doc.render_tile_to_buffer(page, zoom, rect.x, rect.y, rect.w, rect.h);
    if (!png) {
      log_err((route == Route::PngPage ? "Protocol: Render error: " : "Protocol: Tile render error: ") +
              png.error().message());
      // Passing the message on lets waiting requests fail with it instead of each trying the same
      // render.
      lead.finish(RenderOutcome{nullptr, png.error().message()});
      return not_found(uri);
    }
    if (route == Route::PngPage) {
      log_out("Protocol: Rendering success. Returning " + std::to_string(png->size()) + " bytes.");
    } else {
      // A tile far wider than the page renders at a tiny zoom: its extent need not fit an integer.
      log_out("Protocol: Tile rendered " + truncated_text(rect.w) + "x" + truncated_text(rect.h) +
              " at zoom=" + shortest_text(zoom) + ", " +
              std::to_string(png->size()) + " bytes");
    }
    // One buffer from here on: the cache, the waiters and this answer share it.
    auto body = std::make_shared<const Bytes>(std::move(*png));
    // The cache is filled before the lead finishes. The other way round, a request arriving in
    // between could become the new lead, miss the cache and draw the image again.
    cache_insert(state.page_cache, key, body);
    lead.finish(RenderOutcome{body, {}});
    return ok_png(std::move(body));
  }

  auto pixmap = route == Route::RgbaPage ? doc.render_page_rgba_body(page, zoom)
                                         : doc.render_tile_rgba_body(page, zoom, rect.x, rect.y, rect.w, rect.h);
  if (!pixmap) {
    std::string text = pixmap.error().message();
    log_err((route == Route::RgbaPage ? "Protocol: RGBA render error: " : "Protocol: RGBA tile render error: ") + text);
    lead.finish(RenderOutcome{nullptr, text});
    return render_failed(r, text);
  }
  if (route == Route::RgbaPage) {
    // The body's size less its header, so the log counts pixel bytes.
    log_out("Protocol: RGBA page rendered " + std::to_string(pixmap->width) + "x" + std::to_string(pixmap->height) +
            " at zoom=" + shortest_text(zoom) + ", stride=" + std::to_string(pixmap->stride) + ", " +
            std::to_string(pixmap->body.size() - kRgbaHeaderSize) + " bytes");
  } else {
    log_out("Protocol: RGBA Tile rendered " + std::to_string(pixmap->width) + "x" + std::to_string(pixmap->height) +
            " at zoom=" + shortest_text(zoom) + ", " + std::to_string(pixmap->body.size() - kRgbaHeaderSize) +
            " bytes");
  }
  // Moves the body out, so it must come after the log lines that read its size.
  auto body = std::make_shared<const Bytes>(std::move(pixmap->body));
  cache_insert(state.rgba_cache, key, body);
  lead.finish(RenderOutcome{body, {}});
  // Any grey or runs encoding happens after the lead has finished, so waiters are not held up by
  // it.
  return ok_image(r, std::move(body));
}


ProtocolResponse handle(AppState& state, const std::string& uri, Accepted accepted) {
  log_out("Protocol: ENTERING HANDLER for " + uri);
  log_out("Protocol: Raw URI: " + uri);
  std::string path, query;
  split_uri(uri, path, query);
  log_out("Protocol: Parsed Path: " + path);
  // The path has at least one character, as split_uri gives "/" for an empty one. A bare
  // "page/ID/0.png" gains its slash here.
  if (path[0] != '/') path.insert(path.begin(), '/');
  log_out("Protocol: Normalized Path: " + path);

  auto starts = [&](std::string_view p) { return path.compare(0, p.size(), p) == 0; };
  Route route;
  if (path.size() >= 6 && starts("/page/")) route = Route::PngPage;
  else if (path.size() >= 6 && starts("/tile/")) route = Route::PngTile;
  else if (path.size() >= 11 && starts("/rgba/page/")) route = Route::RgbaPage;
  else if (path.size() >= 11 && starts("/rgba/tile/")) route = Route::RgbaTile;
  else {
    log_out("Protocol ERROR: Path does not start with /page/, /rgba/page/, or /rgba/tile/: '" + path + "'");
    return not_found(uri);
  }
  const bool rgba = is_rgba(route);
  const bool tile = route == Route::PngTile || route == Route::RgbaTile;

  auto pieces = split_all(path, '/');
  // The leading slash makes an empty first piece, so "/page/ID/0.png" has 4 pieces and
  // "/rgba/page/ID/0.png" has 5. The ID and page are the last two of those; further segments are
  // ignored.
  std::size_t need = rgba ? 5 : 4;
  if (pieces.size() < need) {
    if (route == Route::PngPage) log_out("Protocol: Invalid segment length: " + std::to_string(pieces.size()));
    return not_found(uri);
  }
  std::string doc_id(pieces[need - 2]);
  auto page = parse_page_piece(pieces[need - 1]);
  if (!page) {
    if (route == Route::PngPage) log_out("Protocol: Invalid page number in path: " + std::string(pieces[need - 1]));
    return not_found(uri);
  }

  // The variant is left empty until the query is read, because it is built from the final zoom and
  // rectangle.
  Request r{route, uri, {doc_id, *page, {}}, tile ? 6.0f : 3.0f, {}, accepted};
  read_query(query, tile, r.zoom, r.rect);
  // The prefixes keep pages and tiles apart in the cache they share: "3.00" beside "tile_..." for
  // PNG, "rgba_3.000" beside "rgba_tile_..." for RGBA.
  switch (route) {
    case Route::PngPage: r.key.variant = png_page_variant(r.zoom); break;
    case Route::PngTile: r.key.variant = tile_variant("tile_", r.rect, r.zoom); break;
    case Route::RgbaPage: r.key.variant = rgba_page_variant(r.zoom); break;
    case Route::RgbaTile: r.key.variant = tile_variant("rgba_tile_", r.rect, r.zoom); break;
  }
  const CacheKey& key = r.key;
  Guarded<ImageCache>& cache = rgba ? state.rgba_cache : state.page_cache;
  if (auto hit = cache_lookup(cache, key)) {
    if (route == Route::RgbaPage) log_out("Protocol: RGBA Cache HIT for " + key_text(key));
    else if (route == Route::RgbaTile) log_out("Protocol: RGBA Tile Cache HIT");
    else if (route == Route::PngPage) log_out("Protocol: Cache HIT for " + key_text(key));
    return ok_image(r, std::move(*hit));
  }
  // The image being rendered already (warmed by a command on a worker) is waited for, not
  // rendered again.
  for (;;) {
    // Gives either the lead, and with it the duty to render, or the outcome of another thread's
    // render.
    auto joined = state.render_flights.lead_or_wait(key);
    if (auto* lead = std::get_if<RenderFlights::Lead>(&joined)) return render_and_answer(state, r, *lead);
    auto& outcome = std::get<RenderOutcome>(joined);
    if (outcome.body) {
      log_out("Protocol: Waited for the render under way of " + key_text(key));
      return ok_image(r, std::move(outcome.body));
    }
    // An outcome with neither body nor error goes round again, and this request may then take the
    // lead itself.
    if (outcome.error) return render_failed(r, *outcome.error);
  }
}


}  // namespace

bool protocol_verbose_logs() { return std::getenv("KORVANEL_PROTOCOL_VERBOSE") != nullptr; }

std::string rgba_page_variant(float zoom) { return "rgba_" + fixed_text(zoom, 3); }

std::string png_page_variant(float zoom) { return fixed_text(zoom, 2); }

ProtocolResponse ok_rgba(SharedBytes body) {
  ProtocolResponse r;
  r.headers = {{"Content-Type", kRgbaContentType}, {"Access-Control-Allow-Origin", "*"}};
  r.body = std::move(body);
  return r;
}

// With `accept` left out the RGBA page route answers RGBA, which first_image_json relies on to
// choose the encoding itself.
ProtocolResponse handle_page_image_request(AppState& state, const std::string& uri, std::string_view accept) {
  try {
    // A std::exception from parsing, rendering or encoding ends here as an empty 500.
    return handle(state, uri, Accepted{accepts_grey(accept), accepts_runs(accept)});
  } catch (const std::exception& e) {
    log_err(std::string("Protocol: Failed to build response: ") + e.what());
    ProtocolResponse r;
    r.status = 500;
    return r;
  }
}

}  // namespace kv
