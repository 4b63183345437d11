// search_index on a 500-page index: the whole command body (read the file, parse it, lower-case the
// text, scan, cut snippets). Goal: under 20 ms.
// The search alone over a generated index of 300,000 short pages, for a word on every page and
// one on a single page, asked for a page near the end: the matches' pages are looked up in one
// pass over the page list, so the time follows the text's length, not matches times pages.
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

// About 60 bytes a page, joined as ingestion joins them; "rebar" on every page, "A-299990" on one.
const kv::IngestionResult& big_index() {
  static const kv::IngestionResult index = [] {
    constexpr int kPages = 300000;
    kv::IngestionResult r{"bench", "", {}, kPages, kv::Json::object()};
    r.pages.reserve(kPages);
    r.text.reserve(static_cast<std::size_t>(kPages) * 64);
    for (int p = 0; p < kPages; ++p) {
      kv::PageText page{p, "SHEET A-" + std::to_string(p) + " LEVEL " + std::to_string(p % 12) + " REBAR N12@200 SLAB",
                        r.text.size(), 0};
      r.text += page.text + "\n";
      page.end_offset = r.text.size();
      r.pages.push_back(std::move(page));
    }
    return r;
  }();
  return index;
}

void BM_Search300000Pages(benchmark::State& st, const char* query) {
  const kv::IngestionResult& index = big_index();
  st.counters["text_MB"] = static_cast<double>(index.text.size()) / 1e6;
  std::size_t found = 0;
  for (auto _ : st) {
    auto matches = kv::search_ingested(index, 299990, query);
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  st.counters["matches"] = static_cast<double>(found);
}

BENCHMARK_CAPTURE(BM_Search300000Pages, word_on_every_page, "rebar")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Search300000Pages, word_on_one_page, "a-299990 ")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
