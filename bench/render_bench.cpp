// In-process figures: a re-render at a new zoom (display list cached) against the first render of
// a page, an RGBA cache hit against a plain copy of the same number of bytes, and the grey body
// made from a fitted first image (the check that it has no colour, and the packing).
#include <benchmark/benchmark.h>

#include <cstring>

#include "pdf/mupdf_doc.h"
#include "protocol/grey_body.h"
#include "protocol/page_image_protocol.h"

namespace {

std::string fixture(const char* name) { return std::string(KV_FIXTURE_DIR) + "/" + name; }

// First render: a fresh document each iteration, so the display list is built.
void BM_FirstRender(benchmark::State& st, const char* file, float zoom) {
  for (auto _ : st) {
    st.PauseTiming();
    auto doc = kv::MuPdfDoc::open(fixture(file));
    st.ResumeTiming();
    auto px = (*doc)->render_page_rgba_body(0, zoom);
    benchmark::DoNotOptimize(px->body.data());
    st.PauseTiming();
    doc->reset();
    st.ResumeTiming();
  }
}

// Second render at another zoom: the display list is already cached.
void BM_RerenderNewZoom(benchmark::State& st, const char* file, float zoom) {
  auto doc = kv::MuPdfDoc::open(fixture(file));
  (void)(*doc)->render_page_rgba_body(0, zoom * 0.5f);
  for (auto _ : st) {
    auto px = (*doc)->render_page_rgba_body(0, zoom);
    benchmark::DoNotOptimize(px->body.data());
  }
}

void BM_CacheHit(benchmark::State& st) {
  kv::AppState state;
  auto doc = kv::MuPdfDoc::open(fixture("letter.pdf"));
  (*state.documents.write())["b"] = std::move(*doc);
  const std::string uri = "korvanel://localhost/rgba/page/b/0.png";
  auto first = kv::handle_page_image_request(state, uri);
  st.counters["bytes"] = static_cast<double>(first.body->size());
  for (auto _ : st) {
    auto r = kv::handle_page_image_request(state, uri);
    benchmark::DoNotOptimize(r.body->data());
  }
}

void BM_PlainCopy(benchmark::State& st) {
  std::vector<uint8_t> src(16 + 7344 * 2376, 7);
  for (auto _ : st) {
    std::vector<uint8_t> dst(src);
    benchmark::DoNotOptimize(dst.data());
  }
}

// The fitted first image of a page without colour (the dense sheet) as a grey body.
void BM_GreyBody(benchmark::State& st, const char* file, float zoom) {
  auto doc = kv::MuPdfDoc::open(fixture(file));
  auto px = (*doc)->render_page_rgba_body(0, zoom);
  st.counters["rgba_bytes"] = static_cast<double>(px->body.size());
  for (auto _ : st) {
    auto grey = kv::grey_body_from_rgba(px->body);
    if (!grey) st.SkipWithError("the page has colour");
    benchmark::DoNotOptimize(grey);
  }
}

// A page with colour in its last pixel: the whole check, then no grey body.
void BM_GreyCheckFails(benchmark::State& st) {
  std::vector<uint8_t> body(16 + 1081 * 4 * 721, 255);
  kv::write_rgba_header(body.data(), 1081, 721, 1081 * 4);
  body[body.size() - 2] = 0;
  for (auto _ : st) benchmark::DoNotOptimize(kv::grey_body_from_rgba(body));
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirstRender, letter_z3, "letter.pdf", 3.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RerenderNewZoom, letter_z3, "letter.pdf", 3.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstRender, dense_z2, "dense_sheet.pdf", 2.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RerenderNewZoom, dense_z2, "dense_sheet.pdf", 2.0f)->Unit(benchmark::kMillisecond);
// The first image of each, fitted to a 1280 x 800 view: what a freshly opened document waits for.
BENCHMARK_CAPTURE(BM_FirstRender, letter_fitted, "letter.pdf", 0.91f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstRender, dense_fitted, "dense_sheet.pdf", 0.417f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RerenderNewZoom, dense_fitted, "dense_sheet.pdf", 0.417f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GreyBody, dense_fitted, "dense_sheet.pdf", 0.417f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyCheckFails)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
