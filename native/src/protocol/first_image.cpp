#include "protocol/first_image.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <utility>

#include "core/base64.h"
#include "protocol/grey_body.h"
#include "protocol/float_text.h"
#include "protocol/page_image_protocol.h"
#include "protocol/runs_body.h"

namespace kv {

std::optional<float> first_image_zoom(const PageBounds& box, const CanvasFit& fit) {
  constexpr double kPageZoom = 3;
  constexpr double kFitMargin = 0.9;
  // The numbers the canvas reads from the open's answer, not the floats' exact values.
  auto point = [&](int i) { return json_f32(box[i]).get<double>(); };
  const double width = point(2) - point(0);
  const double height = point(3) - point(1);
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  const double zoom = std::min(fit.width / width, fit.height / height) * kFitMargin * (fit.dpr > 0 ? fit.dpr : 1);
  if (!(zoom > 0) || !std::isfinite(zoom)) return static_cast<float>(kPageZoom);
  return static_cast<float>(std::min(kPageZoom, std::ceil(zoom * 1000) / 1000));
}

namespace {

// The body of a type `accept` lists, as the page-image route picks it (grey for a page without
// colour, else runs, else RGBA) but within kMaxGivenBody; none when no body is that small.
std::optional<std::pair<const char*, SharedBytes>> given_body(const SharedBytes& rgba, std::string_view accept) {
  const std::size_t pixels = (rgba->size() - std::min(rgba->size(), kRgbaHeaderSize)) / 4;
  if (accepts_grey(accept) && kGreyHeaderSize + pixels <= kMaxGivenBody)
    if (auto grey = grey_body_from_rgba(*rgba)) return std::pair{kGreyContentType, std::make_shared<const Bytes>(std::move(*grey))};
  // A grey body too large for the answer goes as runs: its mostly white paper is often far smaller.
  if (accepts_runs(accept))
    if (auto runs = runs_body_from_rgba(*rgba, kMaxGivenBody)) return std::pair{kRunsContentType, std::make_shared<const Bytes>(std::move(*runs))};
  if (rgba->size() <= kMaxGivenBody) return std::pair{kRgbaContentType, rgba};
  return std::nullopt;
}

}  // namespace

Json first_image_json(AppState& state, Runtime& runtime, const std::string& id, float zoom, std::string_view accept,
                      std::chrono::milliseconds wait) {
  auto drawn = std::make_shared<std::promise<ProtocolResponse>>();
  auto done = drawn->get_future();
  const std::string route = "/rgba/page/" + id + "/0.png?zoom=" + shortest_text(zoom);
  // Drawn as RGBA into the cache; encoded below only when it is to be sent (a request for it
  // meanwhile joins the render).
  runtime.spawn_blocking([&state, route, drawn] { drawn->set_value(handle_page_image_request(state, route)); });
  // A page slower to draw than this is better drawn while the open's answer and the canvas'
  // request for the image travel.
  if (done.wait_for(wait) != std::future_status::ready) return Json(nullptr);
  const ProtocolResponse drawn_page = done.get();
  if (drawn_page.status != 200) return Json(nullptr);
  auto given = given_body(drawn_page.body, accept);
  if (!given) return Json(nullptr);
  const auto& [type, body] = *given;
  return Json{{"zoom", json_f32(zoom)}, {"type", type}, {"body", base64_encode(body->data(), body->size())}};
}

}  // namespace kv
