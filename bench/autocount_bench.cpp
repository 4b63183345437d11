// Auto-count on the 36 x 24 in fixture sheet end to end (document open, render and detection),
// against OpenCV's normalised cross-correlation (TM_CCOEFF_NORMED) over the same rendered page for
// the same 8 rotations and 3 scales. Recall and precision of the detector over both fixture sheets
// are reported as counters, and per sheet, with the time of one call, on the fixture sheets and on
// the sheets printed by LibreCAD from its parts library (fixtures/cad), and on the small look-alike
// lamps and numbered tags that the finer check tells apart or keeps together.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>

#include "autocount/autocount_command.h"
#include "core/app_state.h"

namespace {

std::string fixture(const std::string& name) { return std::string(KV_FIXTURE_DIR) + "/" + name; }

struct Sheet {
  kv::AutoCountArgs args;
  std::vector<std::pair<float, float>> centres;
  float tolerance;
};

Sheet read_sheet(const std::string& sidecar, float tolerance) {
  Sheet s{{}, {}, tolerance};
  std::ifstream in(fixture(sidecar));
  in >> s.args.x >> s.args.y >> s.args.width >> s.args.height;
  for (float x, y; in >> x >> y;) s.centres.emplace_back(x, y);
  s.args.id.push_back('s');
  s.args.zoom = 3;
  s.args.min_score = 0.62f;
  return s;
}

std::unique_ptr<kv::AppState> state_with(const std::string& pdf) {
  auto state = std::make_unique<kv::AppState>();
  (*state->documents.write())["s"] = kv::MuPdfDoc::open(fixture(pdf)).value();
  return state;
}

// Counts of true results, and of all results, against the copies' centres.
std::pair<std::size_t, std::size_t> score(const Sheet& sheet, const std::vector<kv::AutoCountCandidateResult>& found) {
  std::vector<bool> used(sheet.centres.size(), false);
  std::size_t hits = 0;
  for (const auto& r : found)
    for (std::size_t i = 0; i < sheet.centres.size(); ++i)
      if (!used[i] && std::hypot(r.center.x - sheet.centres[i].first, r.center.y - sheet.centres[i].second) <=
                          sheet.tolerance) {
        used[i] = true;
        ++hits;
        break;
      }
  return {hits, found.size()};
}

void BM_AutoCountLargeSheet(benchmark::State& st) {
  const Sheet large = read_sheet("symbols_large.txt", 12), small = read_sheet("symbols.txt", 3);
  auto large_state = state_with("symbols_large.pdf"), small_state = state_with("symbols.pdf");
  std::size_t found = 0;
  for (auto _ : st) {
    auto r = kv::detect_count_candidates(*large_state, large.args);
    found = r ? r->size() : 0;
    benchmark::DoNotOptimize(found);
  }
  auto [large_hits, large_results] = score(large, *kv::detect_count_candidates(*large_state, large.args));
  auto [small_hits, small_results] = score(small, *kv::detect_count_candidates(*small_state, small.args));
  const double hits = static_cast<double>(large_hits + small_hits);
  st.counters["results"] = static_cast<double>(found);
  st.counters["recall"] = hits / static_cast<double>(large.centres.size() + small.centres.size());
  st.counters["precision"] = hits / static_cast<double>(large_results + small_results);
}

// One sheet per argument: its PDF, its ground truth and how near a result's centre must come.
struct SheetCase {
  const char* name;
  float tolerance;  // world units
};
constexpr SheetCase kSheets[] = {{"symbols", 3},     {"symbols_large", 12}, {"cad_lights", 15}, {"cad_plumbing", 25},
                                  {"cad_doors", 25},  {"lookalikes", 6},     {"tags", 6}};

void BM_AutoCountSheet(benchmark::State& st) {
  const SheetCase& c = kSheets[st.range(0)];
  const Sheet sheet = read_sheet(std::string(c.name) + ".txt", c.tolerance);
  auto state = state_with(std::string(c.name) + ".pdf");
  std::vector<kv::AutoCountCandidateResult> found;
  for (auto _ : st) {
    auto r = kv::detect_count_candidates(*state, sheet.args);
    found = r ? *r : std::vector<kv::AutoCountCandidateResult>{};
    benchmark::DoNotOptimize(found.data());
  }
  const auto [hits, results] = score(sheet, found);
  st.SetLabel(c.name);
  st.counters["copies"] = static_cast<double>(sheet.centres.size());
  st.counters["results"] = static_cast<double>(results);
  st.counters["precision"] = results ? static_cast<double>(hits) / static_cast<double>(results) : 0.0;
  st.counters["recall"] = static_cast<double>(hits) / static_cast<double>(sheet.centres.size());
}

// The page as the command renders it, in grey, with the sample cut out of it.
struct Rendered {
  cv::Mat page, sample;
};

Rendered render_like_the_command(const Sheet& sheet) {
  auto doc = kv::MuPdfDoc::open(fixture("symbols_large.pdf")).value();
  const auto bounds = *doc->get_page_bounds(0);
  float estimated = 0;
  float zoom = kv::initial_scan_zoom(sheet.args.width, sheet.args.height, sheet.args.zoom);
  zoom = kv::render_limit_scan_zoom(kv::budget_scan_zoom(zoom, bounds, estimated), bounds);
  auto px = *doc->render_page_rgba(0, zoom);
  kv::LumaImage luma = kv::rgba_to_luma({px.data.data(), px.data.size(), px.width, px.height, px.stride});
  Rendered out;
  out.page = cv::Mat(static_cast<int>(luma.height), static_cast<int>(luma.width), CV_8UC1, luma.pixels.data()).clone();
  const float f = zoom / sheet.args.zoom;
  cv::Rect box(static_cast<int>(std::round(sheet.args.x * f)), static_cast<int>(std::round(sheet.args.y * f)),
               static_cast<int>(std::round(sheet.args.width * f)), static_cast<int>(std::round(sheet.args.height * f)));
  out.sample = out.page(box).clone();
  return out;
}

// The sample turned and scaled about its centre onto a white canvas holding the whole turned box.
cv::Mat template_variant(const cv::Mat& sample, int angle, float scale) {
  const double a = angle * CV_PI / 180.0;
  const int w = static_cast<int>(std::ceil(scale * (sample.cols * std::fabs(std::cos(a)) + sample.rows * std::fabs(std::sin(a)))));
  const int h = static_cast<int>(std::ceil(scale * (sample.cols * std::fabs(std::sin(a)) + sample.rows * std::fabs(std::cos(a)))));
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f((sample.cols - 1) * 0.5f, (sample.rows - 1) * 0.5f), angle, scale);
  m.at<double>(0, 2) += (w - sample.cols) * 0.5;
  m.at<double>(1, 2) += (h - sample.rows) * 0.5;
  cv::Mat out;
  cv::warpAffine(sample, out, m, cv::Size(std::max(w, 1), std::max(h, 1)), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar(255));
  return out;
}

void BM_MatchTemplateBaseline(benchmark::State& st) {
  cv::setNumThreads(static_cast<int>(st.range(0)));
  const Sheet large = read_sheet("symbols_large.txt", 12);
  const Rendered r = render_like_the_command(large);
  for (auto _ : st) {
    for (int angle : kv::kStandardRotations)
      for (float scale : kv::kStandardScales) {
        cv::Mat tmpl = template_variant(r.sample, angle, scale), scores;
        cv::matchTemplate(r.page, tmpl, scores, cv::TM_CCOEFF_NORMED);
        benchmark::DoNotOptimize(scores.data);
      }
  }
  st.counters["threads"] = static_cast<double>(cv::getNumThreads());
  st.counters["page_px"] = static_cast<double>(r.page.total());
}

}  // namespace

BENCHMARK(BM_AutoCountSheet)->DenseRange(0, std::size(kSheets) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AutoCountLargeSheet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MatchTemplateBaseline)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
