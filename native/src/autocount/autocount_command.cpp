/*
 * Finds copies of a sampled symbol on one document page. The command reads its arguments, copies
 * the page bounds and path out of the shared state, and settles a scan zoom in three steps: from
 * the sample size, from a pixel budget, and from the renderer's limits. It then renders the page
 * on a separate document handle, runs the detector, and has the finds checked again on small tiles
 * drawn without text. Errors travel back as AppError values, and standard exceptions from the
 * heavy step are turned into one.
 */
#include "autocount/autocount_command.h"

#include <cmath>
#include <exception>

#include "autocount/fine_check.h"
#include "autocount/scan_render_bridge.h"
#include "autocount/verbose_log.h"

namespace kv {

float initial_scan_zoom(float width, float height, float input_zoom) {
  // The box arrives in pixels at input_zoom, so dividing gives page points. A 40 x 30 box at zoom
  // 2 has s = 15 and z = 16 / 15, about 1.07, which is the result. The last clamp raises an input
  // zoom of 0.5 to 0.75.
  const float s = std::min(width, height) / input_zoom;
  const float z = clampf(16.0f / std::max(s, 1.0f), 1.0f, 1.75f);
  return clampf(std::min(input_zoom, z), 0.75f, 1.75f);
}

namespace {

constexpr float kPixelBudget = 8e6f;

// At least 1, since render_limit_scan_zoom divides by the result and an empty page side would give
// zero.
float page_extent(float a, float b) { return std::max(std::fabs(b - a), 1.0f); }

// The bridge's own rounding of a page side into pixels.
int64_t pixel_extent(float extent, float zoom) {
  // Adding a half before truncating rounds to the nearest pixel: 101 points at zoom 1.5 are 151.5,
  // so 152 pixels.
  const float v = extent * zoom + 0.5f;
  if (!(v > 0.0f)) return 0;
  // Converting a float beyond the int64_t range is undefined, so huge sides saturate here; the
  // test above already turned NaN and negatives into 0.
  if (v >= 9.0e18f) return INT64_MAX;
  return static_cast<int64_t>(v);
}

bool fits_render_limits(const PageBounds& b, float zoom) {
  const int64_t w = pixel_extent(b[2] - b[0], zoom), h = pixel_extent(b[3] - b[1], zoom);
  // The side tests come first, so the product is formed only for sides already within
  // MUPDF_MAX_RENDER_SIDE.
  return w <= MUPDF_MAX_RENDER_SIDE && h <= MUPDF_MAX_RENDER_SIDE && w * h <= MUPDF_MAX_RENDER_PIXELS;
}

}  // namespace

float budget_scan_zoom(float scan_zoom, const PageBounds& b, float& estimated) {
  const float pw = page_extent(b[0], b[2]), ph = page_extent(b[1], b[3]);
  estimated = (scan_zoom * pw) * (scan_zoom * ph);
  if (estimated <= kPixelBudget) return scan_zoom;
  // Pixels grow with the square of the zoom, hence the root. A 3000 x 3000 page at 1.5 is
  // estimated at 20,250,000 pixels; the factor is about 0.63 and the new zoom about 0.94. At the
  // 0.65 floor a very large page can still exceed the budget, so render_limit_scan_zoom has to
  // follow.
  return std::max(scan_zoom * std::sqrt(kPixelBudget / estimated), 0.65f);
}

float render_limit_scan_zoom(float scan_zoom, const PageBounds& b) {
  if (fits_render_limits(b, scan_zoom)) return scan_zoom;
  const float pw = page_extent(b[0], b[2]), ph = page_extent(b[1], b[3]);
  const float side = static_cast<float>(MUPDF_MAX_RENDER_SIDE);
  // The closed form ignores the rounding in pixel_extent, which can push a side or the area just
  // past a limit. The loop below therefore shrinks the zoom by 0.1 percent at a time until
  // fits_render_limits accepts it.
  float z = std::min({scan_zoom, side / pw, side / ph,
                      std::sqrt(static_cast<float>(MUPDF_MAX_RENDER_PIXELS) / pw / ph)});
  while (z > 0.0f && !fits_render_limits(b, z)) z *= 0.999f;
  return z;
}

Json autocount_results_json(const std::vector<AutoCountCandidateResult>& results) {
  Json out = Json::array();
  for (const auto& r : results) {
    Json centre = Json::object();
    centre["x"] = json_f32(r.center.x);
    centre["y"] = json_f32(r.center.y);
    Json bbox = Json::object();
    bbox["x"] = json_f32(r.bbox.x);
    bbox["y"] = json_f32(r.bbox.y);
    bbox["width"] = json_f32(r.bbox.width);
    bbox["height"] = json_f32(r.bbox.height);
    Json item = Json::object();
    item["center"] = std::move(centre);
    item["bbox"] = std::move(bbox);
    item["score"] = json_f32(r.score);
    out.push_back(std::move(item));
  }
  return out;
}

namespace {

struct DocumentSnapshot {
  PageBounds bounds;
  std::string path;
};

// Only the lookup, the bounds and the path copy happen under the documents read lock.
AppResult<DocumentSnapshot> snapshot_document(AppState& state, const std::string& id, int32_t page) {
  auto docs = state.documents.read();
  // The poisoned state must be tested before the map behind the guard is used.
  if (docs.poisoned()) return unexpected(AppError::state_lock());
  auto it = docs->find(id);
  if (it == docs->end()) return unexpected(AppError::document_not_found(id));
  auto bounds = it->second->get_page_bounds(page);
  if (!bounds) return unexpected(AppError::pdf(bounds.error().message()));
  return DocumentSnapshot{*bounds, it->second->path()};
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// Opens the document anew, renders the page and runs the detector. The handle closes on return.
AppResult<std::vector<AutoCountCandidateResult>> render_and_detect(const std::string& path, int32_t page,
                                                                   const PageBounds& bounds,
                                                                   const AutoCountRequest& request) {
  const auto start = AutoCountClock::now();
  auto doc = MuPdfDoc::open(path);
  if (!doc) return unexpected(doc.error());
  // The temporary document's context is its own, so the page-image protocol keeps anti-aliasing.
  (void)(*doc)->with_bridge([](bridge_context* ctx, bridge_document*) -> AppResult<Unit> {
    autocount_alias_line_art(ctx);
    return Unit{};
  });
  auto rendered = (*doc)->render_page_rgba_body(page, request.scan_zoom);
  if (!rendered) {
    if (autocount_verbose_logs())
      autocount_log(stderr, "[AutoCount] command:render_failed elapsed_ms=%lld error=%s", elapsed_ms(start),
                    rendered.error().message().c_str());
    return unexpected(rendered.error());
  }
  // The body starts with a header of kRgbaHeaderSize bytes; the pixels follow it, so size and data
  // pointer both skip it.
  const std::size_t pixel_bytes = rendered->body.size() - kRgbaHeaderSize;
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] command:render_done image=%ux%u stride=%u bytes=%zu elapsed_ms=%lld",
                  rendered->width, rendered->height, rendered->stride, pixel_bytes, elapsed_ms(start));
  // The view borrows the rendered body, which must stay alive and unchanged until the detector
  // returns.
  const RgbaView view{rendered->body.data() + kRgbaHeaderSize, pixel_bytes, rendered->width, rendered->height,
                      rendered->stride};
  auto found = detect_candidates_from_pixmap(view, request);
  if (!found) return found;
  // Swapping with an empty vector gives the memory back, which clear() would not. A page of
  // 8,000,000 pixels at four bytes each takes about 32 MB that the tile renders do not need.
  // `view` must not be used after this.
  std::vector<uint8_t>().swap(rendered->body);
  // The finds are drawn again, from the same display list, only where the sample is small, and
  // without text: tags of one kind differ in their numbers.
  (void)(*doc)->with_bridge([](bridge_context* ctx, bridge_document*) -> AppResult<Unit> {
    autocount_line_art_only(ctx, 1);
    return Unit{};
  });
  // Boxes are in the front end's pixels at input_zoom, tiles in page points. At input zoom 1.5 a
  // box at x = 300 lies 200 points from the page's left edge, and bounds[0] adds the page origin.
  const float to_points = 1.0f / request.input_zoom;
  // Captures the document, the bounds and the factor by reference, so it is usable only until this
  // function returns.
  const FineRenderer render = [&](const AutoCountRect& box, float zoom) -> AppResult<LumaImage> {
    auto tile = (*doc)->render_tile_rgba_body(page, zoom, bounds[0] + box.x * to_points, bounds[1] + box.y * to_points,
                                              box.width * to_points, box.height * to_points);
    if (!tile) return unexpected(tile.error());
    return luma_of({tile->body.data() + kRgbaHeaderSize, tile->body.size() - kRgbaHeaderSize, tile->width,
                    tile->height, tile->stride});
  };
  return refuse_fine_mismatches(std::move(*found), request, render);
}

}  // namespace

AppResult<std::vector<AutoCountCandidateResult>> detect_count_candidates(AppState& state, const AutoCountArgs& a) {
  const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.width) && std::isfinite(a.height) &&
                      std::isfinite(a.zoom) && std::isfinite(a.min_score);
  // Written as negated ">" tests, so zero and negative values are both refused. The zoom is a
  // divisor in initial_scan_zoom and render_and_detect and must not be zero.
  if (!finite || !(a.width > 0.0f) || !(a.height > 0.0f) || !(a.zoom > 0.0f))
    return unexpected(AppError::validation("Invalid auto count sample region"));
  const auto start = AutoCountClock::now();
  float zoom = initial_scan_zoom(a.width, a.height, a.zoom);
  if (autocount_verbose_logs())
    autocount_log(stdout,
                  "[AutoCount] command:start doc=%s page=%d region=(%.1f,%.1f,%.1fx%.1f) input_zoom=%.2f "
                  "requested_min_score=%.2f initial_scan_zoom=%.2f",
                  a.id.c_str(), a.page, static_cast<double>(a.x), static_cast<double>(a.y),
                  static_cast<double>(a.width), static_cast<double>(a.height), static_cast<double>(a.zoom),
                  static_cast<double>(a.min_score), static_cast<double>(zoom));

  // Logs a failure of the render or detection step with its elapsed time; the lookup and path
  // refusals return directly without this line.
  auto fail = [&](AppError e) -> AppResult<std::vector<AutoCountCandidateResult>> {
    if (autocount_verbose_logs())
      autocount_log(stderr, "[AutoCount] command:failed elapsed_ms=%lld error=%s", elapsed_ms(start),
                    e.message().c_str());
    return unexpected(std::move(e));
  };
  auto doc = snapshot_document(state, a.id, a.page);
  if (!doc) return unexpected(doc.error());
  if (blank(doc->path)) return unexpected(AppError::invalid_path("AutoCount document path is empty"));

  float estimated = 0;
  const float budgeted = budget_scan_zoom(zoom, doc->bounds, estimated);
  if (budgeted != zoom && autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] command:scan_zoom_reduced from=%.2f to=%.2f estimated_pixels=%.0f max_pixels=%.0f",
                  static_cast<double>(zoom), static_cast<double>(budgeted), static_cast<double>(estimated),
                  static_cast<double>(kPixelBudget));
  zoom = budgeted;
  // A page past about 120 x 120 in stays above the bridge's limits at the budget's floor; such a
  // page is counted at the largest zoom that can be rendered.
  const float capped = render_limit_scan_zoom(zoom, doc->bounds);
  if (capped != zoom && autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] command:scan_zoom_capped from=%.2f to=%.2f", static_cast<double>(zoom),
                  static_cast<double>(capped));
  zoom = capped;
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] command:render_start page_bounds=(%.1f,%.1f,%.1f,%.1f) scan_zoom=%.2f",
                  static_cast<double>(doc->bounds[0]), static_cast<double>(doc->bounds[1]),
                  static_cast<double>(doc->bounds[2]), static_cast<double>(doc->bounds[3]), static_cast<double>(zoom));

  // Two zooms travel together: a.zoom is the scale of the sample box, `zoom` that of the scanned
  // image. The values are positional and both are floats, so swapping them would still compile.
  const AutoCountRequest request{a.x, a.y, a.width, a.height, a.zoom, zoom, a.min_score};
  // A placeholder error, replaced by the result of the call or by the handler.
  AppResult<std::vector<AutoCountCandidateResult>> result = unexpected(AppError::internal(""));
  // The dispatcher already runs this command on the blocking pool; an escaping failure of the
  // heavy step is what a failed blocking task would be.
  try {
    result = render_and_detect(doc->path, a.page, doc->bounds, request);
  } catch (const std::exception& e) {
    result = unexpected(AppError::internal(std::string("autocount join error: ") + e.what()));
  }
  if (!result) return fail(result.error());
  if (autocount_verbose_logs())
    autocount_log(stdout, "[AutoCount] command:complete candidates=%zu elapsed_ms=%lld", result->size(),
                  elapsed_ms(start));
  return result;
}

CommandResult cmd_detect_count_candidates(ArgReader& args, CommandEnv& env) {
  AutoCountArgs a;
  a.id = args.text("id");
  a.page = args.i32("pageIdx");
  a.x = args.f32("x");
  a.y = args.f32("y");
  a.width = args.f32("width");
  a.height = args.f32("height");
  a.zoom = args.f32("zoom");
  a.min_score = args.f32("minScore");
  // One check after all eight reads, so a bad argument stops the command before a document is
  // looked up.
  if (args.failed()) return Json();
  auto r = detect_count_candidates(env.state, a);
  if (!r) return app_error(r.error());
  return autocount_results_json(*r);
}

}  // namespace kv
