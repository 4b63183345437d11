// In-process figures for the estimate PDF: the whole generate_typst_estimate of 200 items with a
// logo against a bare run of the Typst CLI on the same prepared folder (goal: within 1.3x), and the
// whole run at 1,000, 2,000 and 4,000 items, whose times should grow with the count, not its square.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "estimate/child_process.h"
#include "estimate/estimate_command.h"
#include "estimate/estimate_engine.h"
#include "estimate/estimate_inputs.h"
#include "estimate/private_folder.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the running application so the estimate command can be called in-process: data
// goes under the folder given, resources come from the build-time KV_RESOURCE_DIR, no window is
// reported, and emitted events are dropped.
class BenchAppHandle : public kv::AppHandle {
 public:
  explicit BenchAppHandle(fs::path data) : data_(std::move(data)) {}
  fs::path app_data_dir() const override { return data_; }
  std::optional<fs::path> resource_dir() const override { return fs::path(KV_RESOURCE_DIR); }
  bool has_window(const std::string&) const override { return false; }
  void emit(const std::string&, const kv::Json&) override {}

 private:
  fs::path data_;
};

// Member order matters: app is built from dir.path(), so dir must stay declared before it.
struct Setup {
  kv::PrivateFolder dir = kv::PrivateFolder::create(fs::temp_directory_path(), "kv-estimate-bench-").value();
  BenchAppHandle app{dir.path() / "data"};
  kv::EstimateData data;

  explicit Setup(int count = 200) {
    // The logo has to lie under the same "data" folder that app reports as its data directory.
    fs::path logo = dir.path() / "data" / "estimate-assets" / "company-logo.png";
    fs::create_directories(logo.parent_path());
    fs::copy_file(fs::path(KV_FIXTURE_DIR) / "logo.png", logo);
    data.company = {"Acme", "1 Main", "Austin", "TX", "78701", "555", 8.25, logo.string(), {}, {}, {}, {}};
    data.job.estimate_number = "E-200";
    data.job.date = "2026-12-18";
    data.job.description = std::to_string(count) + " items";
    // Integer division puts items 0 to 19 in "Group 0", 20 to 39 in "Group 1" and so on, so 200
    // items make 10 groups and 4,000 make 200.
    for (int i = 0; i < count; ++i)
      data.items.push_back({"Item " + std::to_string(i), 2.5, {}, 10.0 + i, 25.0 + i, "Group " + std::to_string(i / 20), "SF"});
    // Fixed figures, not summed from the items, and the same for any count: 412.5 is 8.25 percent
    // of 5000, and 5412.5 is the two together.
    data.totals = {5000, 0, 412.5, 5412.5};
  }
};

void BM_GenerateEstimate(benchmark::State& st) {
  Setup s;
  const std::string out = (s.dir.path() / "estimate.pdf").string();
  for (auto _ : st) {
    auto done = kv::generate_typst_estimate(s.app, s.data, out);
    if (!done) st.SkipWithError(done.error().message().c_str());
  }
}

// Twenty items a group, as long takeoffs have them: many groups and many pages.
void BM_GenerateLongEstimate(benchmark::State& st) {
  Setup s(static_cast<int>(st.range(0)));
  const std::string out = (s.dir.path() / "estimate.pdf").string();
  for (auto _ : st) {
    auto done = kv::generate_typst_estimate(s.app, s.data, out);
    if (!done) st.SkipWithError(done.error().message().c_str());
  }
  st.counters["items"] = static_cast<double>(st.range(0));
}

// Everything up to the loop is untimed preparation, so the figure covers the child process alone,
// while BM_GenerateEstimate also times the command's own work around it.
void BM_BareTypstCompile(benchmark::State& st) {
  Setup s;
  auto engine = kv::prepare_estimate_engine(KV_RESOURCE_DIR);
  if (!engine) return st.SkipWithError(engine.error().message().c_str());
  fs::path folder = s.dir.path() / "prepared";
  fs::create_directories(folder);
  // Each unnamed stream is destroyed at the end of its statement, which flushes and closes the
  // file before the child reads it.
  std::ofstream(folder / "estimate.typ") << engine->template_text;
  // The logo is passed by bare file name, which must match the copy placed in the folder below.
  std::ofstream(folder / "inputs.json") << kv::dump_json(kv::build_typst_inputs(s.data, std::string("company-logo.png")));
  fs::copy_file(fs::path(KV_FIXTURE_DIR) / "logo.png", folder / "company-logo.png");
  auto env = kv::environment_without({"FONTCONFIG_FILE"}, {"FONTCONFIG_FILE=" + engine->fontconfig_file.string()});
  for (auto _ : st) {
    auto run = kv::run_child(engine->typst,
                             {"compile", "--root", folder.string(), "--font-path", engine->font_dir.string(),
                              (folder / "estimate.typ").string(), (folder / "estimate.pdf").string()},
                             env, folder, std::chrono::milliseconds(120'000));
    // A child that gave no result and one that exited with a nonzero code both count as failures.
    if (!run || run->exit_code != 0) st.SkipWithError("typst compile failed");
  }
}

}  // namespace

BENCHMARK(BM_GenerateEstimate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One iteration per size, so each time is a single sample; linear growth would make 4,000 items
// take about four times as long as 1,000.
BENCHMARK(BM_GenerateLongEstimate)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareTypstCompile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
