// search_index on a 500-page index: the whole command body (read the file, parse it, lower-case the
// text, scan, cut snippets). Goal: under 20 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "ingest/index_file.h"
#include "ingest/index_search.h"

namespace {

namespace fs = std::filesystem;

// About 3 KB of sheet-like text per page.
std::string page_text(int page, std::mt19937& rng) {
  static const char* words[] = {"CONCRETE", "slab", "150mm", "REBAR", "N12@200", "door", "D01", "window",
                                "W12",      "GRID", "A-1",   "level", "FFL",     "RL",   "+3.450", "beam",
                                "steel",    "UB",   "310",   "wall",  "plaster", "see",  "detail", "section"};
  std::string out = "SHEET A-" + std::to_string(100 + page) + " FLOOR PLAN LEVEL " + std::to_string(page % 12) + "\n";
  while (out.size() < 3000) {
    out += words[rng() % std::size(words)];
    out += (rng() % 9 == 0) ? '\n' : ' ';
  }
  return out;
}

fs::path make_index(int pages) {
  std::mt19937 rng(7);
  kv::IngestionResult result{"bench", "", {}, pages, kv::Json::object()};
  for (int p = 0; p < pages; ++p) {
    kv::PageText page{p, page_text(p, rng), result.text.size(), 0};
    result.text += page.text + "\n";
    page.end_offset = result.text.size();
    result.pages.push_back(std::move(page));
  }
  fs::path dir = fs::temp_directory_path() / ("kv-index-bench-" + std::to_string(::getpid()));
  fs::path file = kv::index_file_path(dir, "bench");
  (void)kv::write_index_file(file, kv::dump_json(kv::to_json(result)));
  return file;
}

void BM_SearchIndex500Pages(benchmark::State& st, const char* query) {
  const fs::path file = make_index(500);
  st.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  for (auto _ : st) {
    auto index = kv::read_index_file(file);
    auto matches = kv::search_ingested(**index, 250, query);
    benchmark::DoNotOptimize(matches.data());
  }
  fs::remove_all(file.parent_path().parent_path());
}

BENCHMARK_CAPTURE(BM_SearchIndex500Pages, rare_word, "floor plan level 10")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchIndex500Pages, common_word, "rebar")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
