// The first text search of a scanned page: the whole OCR read (render, choose the turn, read), for a
// scanned 36 x 24 in sheet fed each way into the scanner and a scanned letter page. The pages read
// upright cost one read; a turned sheet costs the trial of its turns as well. Goal: a turned sheet
// under 3x its upright read.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ocr/ocr_cache.h"
#include "pdf/mupdf_doc.h"
#include "search/page_search.h"

namespace {

std::shared_ptr<kv::MuPdfDoc> open_fixture(const char* name) {
  return std::shared_ptr<kv::MuPdfDoc>(kv::MuPdfDoc::open(std::string(KV_FIXTURE_DIR) + "/" + name).value());
}

void BM_FirstSearchOfScannedPage(benchmark::State& st, const char* pdf) {
  const auto doc = open_fixture(pdf);
  const int32_t page = static_cast<int32_t>(st.range(0));
  size_t chars = 0;
  for (auto _ : st) {
    kv::OcrCache cache;  // a first search each time
    auto read = kv::page_chars("b", doc, page, cache);
    chars = read ? read->size() : 0;
    benchmark::DoNotOptimize(chars);
  }
  st.counters["chars"] = static_cast<double>(chars);
  if (chars == 0) st.SkipWithError("the page read no characters");
}

// Page n of the sheet set is turned by n x 90 degrees.
BENCHMARK_CAPTURE(BM_FirstSearchOfScannedPage, sheet_36x24_turned, "scanned_sheet_turned.pdf")
    ->ArgName("quarter_turns")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// A LibreCAD sheet scanned crooked with specks: 1.2 and 1.8 degrees off, then 1.2 degrees off on a
// page turned by 90 degrees.
BENCHMARK_CAPTURE(BM_FirstSearchOfScannedPage, cad_sheet_skewed, "scanned_cad_skewed.pdf")
    ->ArgName("page")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_FirstSearchOfScannedPage, letter, "scanned.pdf")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
