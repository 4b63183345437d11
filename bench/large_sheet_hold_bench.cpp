// How long the window's thread is held by page images of a large sheet, and how soon the page
// turned to right after it shows. The page-image handler answers on the window's thread: asked
// cold it renders there (the zoom-3 image of a 30 x 20 in sheet, 112 MB), asked after the
// canvas's warming command (prefetch_pages on a worker) it only copies from the cache. The same
// for a page-list image of a dense sheet (prefetch_thumbnails). Then the next sheet's first image
// is asked for while the large sheet's zoom-3 image is still being drawn by the prefetch.
//   bench/large_sheet_hold_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "protocol/page_image_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double timed_get(kv::AppState& state, const std::string& route) {
  const auto t0 = Clock::now();
  auto r = kv::handle_page_image_request(state, "korvanel://localhost" + route);
  const double ms = ms_since(t0);
  if (r.status != 200) std::fprintf(stderr, "large_sheet_hold_bench: %s answered %d\n", route.c_str(), r.status);
  return ms;
}

bool open(kv::AppState& state, const std::string& id, const char* file) {
  auto doc = kv::MuPdfDoc::open(std::string(KV_FIXTURE_DIR) + "/" + file);
  if (!doc) {
    std::fprintf(stderr, "large_sheet_hold_bench: cannot open %s: %s\n", file, doc.error().message().c_str());
    return false;
  }
  (*state.documents.write())[id] = std::move(*doc);
  return true;
}

}  // namespace

int main() {
  kv::AppState state;
  if (!open(state, "set", "plan_set_30x20.pdf") || !open(state, "dense", "dense_sheet.pdf")) return 1;
  const auto zoom3 = [](int page) { return "/rgba/page/set/" + std::to_string(page) + ".png?zoom=3"; };

  // Cold: the handler renders the zoom-3 image itself (the list built too), on the window's thread.
  const double cold = timed_get(state, zoom3(0));
  // Warmed: the command renders it on a worker, the handler copies it.
  const auto t_warm = Clock::now();
  kv::prefetch_pages(state, "set", {1}, 3.0f);
  const double warm_ms = ms_since(t_warm);
  const double warmed = timed_get(state, zoom3(1));

  // A page-list image of a dense sheet, cold and warmed (different zooms: different keys).
  const double thumb_cold = timed_get(state, "/page/dense/0.png?zoom=0.15");
  const auto t_thumb = Clock::now();
  kv::prefetch_thumbnails(state, "dense", {0}, 0.16f);
  const double thumb_warm_ms = ms_since(t_thumb);
  const double thumb_warmed = timed_get(state, "/page/dense/0.png?zoom=0.16");

  // The next page while the large one draws: sheet 2's zoom-3 image prefetched on a worker, sheet
  // 3 (its list built, as its neighbour prefetch would have it) asked 50 ms later at the first
  // zoom of a 1280 x 800 view, warmed and fetched as the canvas does.
  (void)state.documents.read()->at("set")->prepare_page(2);
  (void)state.documents.read()->at("set")->prepare_page(3);
  const auto t_large = Clock::now();
  double large_ms = 0;
  std::thread large([&] {
    kv::prefetch_pages(state, "set", {2}, 3.0f);
    large_ms = ms_since(t_large);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto t_next = Clock::now();
  kv::prefetch_pages(state, "set", {3}, 0.55f);
  (void)timed_get(state, "/rgba/page/set/3.png?zoom=0.55");
  const double next_ms = ms_since(t_next);
  large.join();
  // The same first image of another sheet with nothing else drawing, for comparison.
  (void)state.documents.read()->at("set")->prepare_page(4);
  const auto t_alone = Clock::now();
  kv::prefetch_pages(state, "set", {4}, 0.55f);
  (void)timed_get(state, "/rgba/page/set/4.png?zoom=0.55");
  const double alone_ms = ms_since(t_alone);

  std::printf("zoom-3 image of a 30 x 20 in sheet: window thread held %.1f ms cold, %.1f ms after warming "
              "(the warming itself %.1f ms on a worker)\n",
              cold, warmed, warm_ms);
  std::printf("page-list image of a dense sheet: window thread held %.1f ms cold, %.2f ms after warming "
              "(the warming %.1f ms on a worker)\n",
              thumb_cold, thumb_warmed, thumb_warm_ms);
  std::printf("next sheet asked 50 ms into the large sheet's zoom-3 prefetch (%.0f ms): first image in %.1f ms "
              "(%.1f ms with nothing else drawing)\n",
              large_ms, next_ms, alone_ms);
  return 0;
}
