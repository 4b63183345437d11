// The marked-up export of 100 letter pages with 50 markups each (areas with cut-outs, lines,
// counts, notes, highlights, freehand strokes and a legend spread over the whole page), and of 10
// and 500 such pages: the peak memory of all three should be about the same (a bounded number of
// stamps in flight, their data kept out of memory until the save).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/export_pdf.h"

namespace {

std::string fixture(const char* name) { return std::string(KV_FIXTURE_DIR) + "/" + name; }

uint32_t lcg_state = 7;
float next(float range) {
  lcg_state = lcg_state * 1103515245u + 12345u;
  return static_cast<float>((lcg_state >> 8) % 10000) / 10000.f * range;
}

// World units: a letter page is 1836 x 2376.
kv::Json page_markups(int page) {
  kv::Json list = kv::Json::array();
  auto pt = [](float x, float y) { return kv::Json::array({x, y}); };
  auto add = [&](const char* type, kv::Json paths, kv::Json props) {
    list.push_back({{"id", std::string(type) + std::to_string(list.size())},
                    {"type", type},
                    {"paths", std::move(paths)},
                    {"properties", std::move(props)}});
  };
  for (int i = 0; i < 10; i++) {
    const float x = 100 + next(1400), y = 100 + next(1900), s = 80 + next(250);
    kv::Json shell = {pt(x, y), pt(x + s, y), pt(x + s, y + s), pt(x, y + s)};
    kv::Json hole = {pt(x + s / 4, y + s / 4), pt(x + s / 4, y + s * 3 / 4), pt(x + s * 3 / 4, y + s * 3 / 4),
                     pt(x + s * 3 / 4, y + s / 4)};
    add("area", {shell, hole},
        {{"color", "#3b82f6"},
         {"holeIndices", {1}},
         {"exportLabels", {{{"text", "1,234 sq ft"}, {"pos", {{"x", x}, {"y", y}}}}}}});
  }
  for (int i = 0; i < 15; i++) {
    kv::Json path = kv::Json::array();
    for (int k = 0; k < 6; k++) path.push_back(pt(50 + next(1700), 50 + next(2250)));
    add(i % 2 ? "linear" : "segment", {path}, {{"color", "#ef4444"}, {"lineThickness", 4}});
  }
  for (int i = 0; i < 10; i++) {
    kv::Json path = kv::Json::array();
    for (int k = 0; k < 8; k++) path.push_back(pt(50 + next(1700), 50 + next(2250)));
    add("count", {path}, {{"color", "#10b981"}, {"shape", i % 3 ? "circle" : "square"}});
  }
  for (int i = 0; i < 5; i++) {
    const float x = 100 + next(1500), y = 100 + next(2000);
    add("note", {{pt(x, y), pt(x + 150, y + 90)}},
        {{"color", "#f59e0b"}, {"text", "Check page " + std::to_string(page)}});
  }
  for (int i = 0; i < 5; i++) {
    const float x = 100 + next(1500), y = 100 + next(2000);
    add("highlight", {{pt(x, y), pt(x + 200, y), pt(x + 200, y + 60), pt(x, y + 60)}},
        {{"color", "#ffff00"}, {"alpha", 0.5}});
  }
  for (int i = 0; i < 4; i++) {
    kv::Json path = kv::Json::array();
    float x = 100 + next(1500), y = 100 + next(2000);
    for (int k = 0; k < 40; k++) path.push_back(pt(x += next(20) - 8, y += next(20) - 8));
    add("draw", {path}, {{"color", "#000000"}});
  }
  add("legend", {{pt(1300, 60), pt(1780, 60), pt(1780, 400), pt(1300, 400)}},
      {{"items",
        {{{"name", "Walls"}, {"color", "#ef4444"}, {"quantity", "320 ft"}},
         {{"name", "Floor"}, {"color", "#3b82f6"}, {"quantity", "1,234 sq ft"}},
         {{"name", "Outlets"}, {"color", "#10b981"}, {"quantity", "80 Ct"}}}}});
  return list;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The export's log lines go to /dev/null while it runs; the figures then print as usual.
void run_quietly(benchmark::State& st, const kv::ExportPayload& p) {
  std::fflush(stdout);
  const int saved = dup(1), devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);
  for (auto _ : st) {
    auto r = kv::export_pdf(p);
    if (!r) st.SkipWithError(r.error().c_str());
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(devnull);
}

void BM_ExportPdf(benchmark::State& st) {
  const int pages = static_cast<int>(st.range(0));
  kv::ExportPayload p;
  p.source_path = fixture("export_plan100.pdf");
  p.output_path = (std::filesystem::temp_directory_path() / "kv_export_bench.pdf").string();
  p.include_area_labels = true;
  // Beyond the source's 100 pages, its pages again with their markups.
  for (int i = 0; i < pages; i++) p.page_indices.push_back(i % 100);
  for (int i = 0; i < std::min(pages, 100); i++) {
    std::vector<kv::commands::MarkupData> list;
    (void)kv::read_json(page_markups(i), list);
    p.markups.emplace_back("doc:" + std::to_string(i), std::move(list));
  }
  const double rss_before = peak_rss_mb();
  run_quietly(st, p);
  st.counters["pages"] = pages;
  st.counters["peak_rss_mb"] = peak_rss_mb();
  st.counters["rss_before_mb"] = rss_before;
  st.counters["output_mb"] = static_cast<double>(std::filesystem::file_size(p.output_path)) / 1048576.0;
  if (!std::getenv("KV_BENCH_KEEP")) std::filesystem::remove(p.output_path);
}

// Many page indices of one source (no markups): time per page should stay flat as the count grows.
void BM_ExportManyPages(benchmark::State& st) {
  const int pages = static_cast<int>(st.range(0));
  kv::ExportPayload p;
  p.source_path = fixture("export_plan100.pdf");
  p.output_path = (std::filesystem::temp_directory_path() / "kv_export_many_bench.pdf").string();
  for (int i = 0; i < pages; i++) p.page_indices.push_back(i % 100);
  run_quietly(st, p);
  st.counters["pages"] = pages;
  st.counters["us_per_page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  std::filesystem::remove(p.output_path);
}

}  // namespace

BENCHMARK(BM_ExportManyPages)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportPdf)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
