// In-process figures: saving and loading a project archive of 20 PDFs, at two PDF sizes, with
// the process's peak resident memory after each (it should not grow with the PDF size).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "json/json.h"
#include "project/project_archive.h"
#include "settings/random_uuid.h"

namespace {

namespace fs = std::filesystem;

// Owns the temporary directory that holds the generated PDFs and the archive, and removes it when
// the benchmark function returns. `project_json` names files in that directory, so it is of use
// only while this object lives.
struct Plans {
  fs::path dir;
  std::string project_json;
  ~Plans() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// 20 files that begin like a PDF, filled with random bytes so nothing below can shortcut them.
std::unique_ptr<Plans> make_plans(std::size_t megabytes) {
  auto plans = std::make_unique<Plans>();
  plans->dir = fs::temp_directory_path() / ("kv-bench-" + kv::random_uuid_v4());
  fs::create_directories(plans->dir / "x");
  std::mt19937_64 rng(7);
  // 2^17 words of 8 bytes are 1,048,576 bytes. The one block is refilled for each MiB written, so
  // making a 20 MiB file does not itself raise the peak memory by 20 MiB.
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  kv::Json pdfs = kv::Json::array();
  for (int i = 0; i < 20; ++i) {
    fs::path p = plans->dir / ("p" + std::to_string(i) + ".pdf");
    std::ofstream out(p, std::ios::binary);
    out << "%PDF-1.7\n";
    for (std::size_t mb = 0; mb < megabytes; ++mb) {
      for (auto& w : block) w = rng();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    pdfs.push_back({{"id", "doc-" + std::to_string(i)}, {"path", p.string()}, {"url", p.string()}});
  }
  plans->project_json = kv::Json{{"version", "1.0"}, {"project", {{"id", "p"}, {"pdfs", pdfs}}}}.dump();
  return plans;
}

double peak_rss_mib() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a figure also
  // covers the benchmarks run earlier in this process.
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_SaveArchive(benchmark::State& st) {
  auto plans = make_plans(static_cast<std::size_t>(st.range(0)));
  fs::path target = plans->dir / "job.kvn";
  for (auto _ : st) {
    auto r = kv::save_project_archive(target, plans->project_json);
    if (!r) st.SkipWithError(r.error().c_str());
  }
  // The shift applies to the whole product: 3 iterations of 20 files of 20 MiB give 1200 << 20 =
  // 1,258,291,200 bytes.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * 20 * st.range(0) << 20);
  st.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_LoadArchive(benchmark::State& st) {
  auto plans = make_plans(static_cast<std::size_t>(st.range(0)));
  fs::path target = plans->dir / "job.kvn";
  (void)kv::save_project_archive(target, plans->project_json);
  for (auto _ : st) {
    auto r = kv::load_project_archive(target);
    if (!r) st.SkipWithError(r.error().c_str());
    // Parsing the result and deleting the files it names happen with the clock stopped, so only
    // the load is timed.
    st.PauseTiming();
    kv::Json loaded = kv::Json::parse(*r);
    for (const auto& e : loaded["project"]["pdfs"]) fs::remove(e["path"].get<std::string>());
    st.ResumeTiming();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * 20 * st.range(0) << 20);
  st.counters["peak_rss_MiB"] = peak_rss_mib();
}

BENCHMARK(BM_SaveArchive)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadArchive)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
