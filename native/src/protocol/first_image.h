// A freshly opened document's first image, drawn by open_file and sent with its answer, so that
// the page canvas shows page 0 without a second round trip after the open.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "commands/runtime.h"
#include "core/app_state.h"
#include "json/json.h"
#include "pdf/mupdf_doc.h"

namespace kv {

// The page canvas on screen: its size in CSS pixels and device pixels per CSS pixel.
struct CanvasFit {
  double width = 0;
  double height = 0;
  double dpr = 1;
};

// The page fitted to the canvas with a margin of 0.9 at its pixel ratio, in pixels per point,
// rounded up to a thousandth and at most 3; 3 for a canvas of no size. Worked in doubles from the
// box as open_file writes it, in the canvas' own order, so both sides come to one cache key.
// None for an empty box.
std::optional<float> first_image_zoom(const PageBounds& box, const CanvasFit& fit);

// Bodies above this travel faster as the page-image answer than as base64 text inside JSON.
inline constexpr std::size_t kMaxGivenBody = 384 * 1024;

// Page 0 of document `id` drawn at `zoom` on the blocking pool through the page-image handler
// (its cache, its renders under way, its body types for the Accept text `accept`):
// {"zoom", "type" (the Content-Type), "body" (base64)} when its 200 answer is ready within
// `wait` with at most kMaxGivenBody bytes (a grey body too large goes as runs when they are
// accepted and small enough); else null, and the canvas asks for the image as
// usual: its request then joins the render under way or finds the image cached.
Json first_image_json(AppState& state, Runtime& runtime, const std::string& id, float zoom, std::string_view accept,
                      std::chrono::milliseconds wait);

}  // namespace kv
