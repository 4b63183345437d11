#include "protocol/first_image.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

#include "plugins/base64.h"
#include "protocol/accept_header.h"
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
  const ProtocolResponse rgba = done.get();
  if (rgba.status != 200) return Json(nullptr);
  // A page without colour comes grey, a byte a pixel: too large for the answer, it goes as runs
  // (its mostly white paper is often far smaller) or not at all.
  std::string_view as = accept;
  if ((rgba.body->size() - std::min(rgba.body->size(), kRgbaHeaderSize)) / 4 > kMaxGivenBody) {
    if (!accepts_type(accept, kRunsContentType)) return Json(nullptr);
    as = kRunsContentType;
  }
  ProtocolResponse r = handle_page_image_request(state, route, as);
  if (r.status != 200 || r.body->size() > kMaxGivenBody) return Json(nullptr);
  std::string type;
  for (const auto& [name, value] : r.headers)
    if (name == "Content-Type") type = value;
  return Json{{"zoom", json_f32(zoom)}, {"type", type}, {"body", base64_encode(r.body->data(), r.body->size())}};
}

}  // namespace kv
