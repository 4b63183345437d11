// The markup store with 100,000 markups on one page: the bulk load (the store's, and the whole
// command with its JSON), and a screen-sized viewport query against a linear scan of the same list.
#include <benchmark/benchmark.h>

#include <random>

#include "commands/dispatcher.h"
#include "markup/markup_state.h"

namespace {

constexpr int kMarkups = 100000;
// A 36 x 24 in sheet in world units, and a screen-sized rectangle.
constexpr double kSheetW = 36 * 216.0, kSheetH = 24 * 216.0, kScreenW = 1280, kScreenH = 800;

std::vector<kv::MarkupData> random_markups() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(0, kSheetW), y(0, kSheetH), d(-60, 60);
  std::vector<kv::MarkupData> out(kMarkups);
  for (int i = 0; i < kMarkups; ++i) {
    auto& m = out[i];
    m.id = "m" + std::to_string(i);
    m.type = i % 3 == 0 ? "count" : (i % 3 == 1 ? "area" : "linear");
    m.page_id = "doc:0";
    const double cx = x(rng), cy = y(rng);
    m.paths = {{{cx, cy}, {cx + d(rng), cy + d(rng)}, {cx + d(rng), cy + d(rng)}}};
    m.properties = {{"color", "#ff0000"}, {"label", "Item"}, {"symbolSize", 12}};
  }
  return out;
}

void BM_StoreBulkLoad(benchmark::State& st) {
  const auto markups = random_markups();
  kv::MarkupStore store;
  for (auto _ : st) {
    st.PauseTiming();
    auto copy = markups;
    st.ResumeTiming();
    store.clear();
    store.bulk_load("doc:0", std::move(copy));
  }
  st.counters["markups"] = kMarkups;
}

void BM_BulkLoadCommand(benchmark::State& st) {
  kv::Json page = kv::Json::array();
  for (const auto& m : random_markups()) page.push_back(kv::markup_to_json(m));
  const std::string args = kv::Json{{"markups", {{"doc:0", page}}}}.dump();
  kv::AppState state;
  const auto table = kv::command_table();
  const kv::CommandSpec* bulk = nullptr;
  for (const auto& s : table)
    if (s.name == "markup_bulk_load") bulk = &s;
  kv::Runtime runtime;
  std::shared_ptr<kv::AppHandle> app;  // the body does not use it
  kv::CommandEnv env{state, app, runtime};
  for (auto _ : st) {
    auto parsed = kv::parse_json_checked(args);
    kv::ArgReader reader("markup_bulk_load", *parsed);
    auto r = bulk->body(reader, env);
    benchmark::DoNotOptimize(r);
  }
  st.counters["json_MB"] = static_cast<double>(args.size()) / 1e6;
}

struct Loaded {
  kv::MarkupStore store;
  std::vector<kv::MarkupEntry> list;  // the page's entries as a list would keep them, boxes made
};

Loaded& loaded() {
  static Loaded l = [] {
    Loaded out;
    auto markups = random_markups();
    for (const auto& m : markups) out.list.push_back({m.id, m, kv::compute_bbox(m)});
    out.store.bulk_load("doc:0", std::move(markups));
    return out;
  }();
  return l;
}

// Screen-sized rectangles at random places of the sheet, the same sequence for every benchmark.
class Viewports {
 public:
  std::pair<double, double> next() { return {x_(rng_), y_(rng_)}; }

 private:
  std::mt19937 rng_{11};
  std::uniform_real_distribution<double> x_{0, kSheetW - kScreenW}, y_{0, kSheetH - kScreenH};
};

void BM_ViewportQuery(benchmark::State& st) {
  Loaded& l = loaded();
  Viewports viewports;
  std::size_t found = 0;
  for (auto _ : st) {
    const auto [x0, y0] = viewports.next();
    auto hits = l.store.query_viewport("doc:0", x0, y0, x0 + kScreenW, y0 + kScreenH);
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  st.counters["hits_per_query"] = static_cast<double>(found) / static_cast<double>(st.iterations());
}

// The same question answered by testing the box of every entry of the list.
void BM_ViewportLinearScan(benchmark::State& st) {
  Loaded& l = loaded();
  Viewports viewports;
  std::size_t found = 0;
  for (auto _ : st) {
    const auto [x0, y0] = viewports.next();
    const double x1 = x0 + kScreenW, y1 = y0 + kScreenH;
    std::vector<const kv::MarkupData*> hits;
    for (const auto& e : l.list) {
      const auto& b = e.bbox;
      if (b.max_x >= x0 && b.min_x <= x1 && b.max_y >= y0 && b.min_y <= y1) hits.push_back(&e.markup);
    }
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  st.counters["hits_per_query"] = static_cast<double>(found) / static_cast<double>(st.iterations());
}

}  // namespace

BENCHMARK(BM_StoreBulkLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkLoadCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewportLinearScan)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
