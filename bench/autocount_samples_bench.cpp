// Auto-count on the sheets printed by LibreCAD (fixtures/cad) with every sample an estimator might
// box: each symbol of each kind on the sheet, boxed snug, a little loose and a little tight, at the
// panel's default threshold. Prints one row per sample (found copies / results for each box) and a
// summary of precision and recall per sheet and kind. `--detail` also lists, for every imperfect
// count, the copies missed and the false hits with the symbol they lie on. A first argument other
// than a flag keeps only the sheets whose name contains it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "autocount/autocount_command.h"
#include "cad_sheet_symbols.h"
#include "core/app_state.h"

namespace {

std::string fixture(const std::string& name) { return std::string(KV_FIXTURE_DIR) + "/" + name; }

// A page to count on: the PDF, its page, and how that page is turned from the drawing's symbols.
struct Page {
  std::string label, pdf, symbols;
  int32_t index;
  int quarter_turns;
};

const Page kPages[] = {
    {"cad_lights", "cad_lights.pdf", "cad_lights_symbols.txt", 0, 0},
    {"cad_plumbing", "cad_plumbing.pdf", "cad_plumbing_symbols.txt", 0, 0},
    {"cad_doors", "cad_doors.pdf", "cad_doors_symbols.txt", 0, 0},
    {"cad_lights_turned90", "cad_lights_turned.pdf", "cad_lights_symbols.txt", 1, 1},
    {"cad_lights_turned180", "cad_lights_turned.pdf", "cad_lights_symbols.txt", 2, 2},
    {"cad_lights_turned270", "cad_lights_turned.pdf", "cad_lights_symbols.txt", 3, 3},
};

struct Run {
  const Page* page;
  std::vector<kv::cad::Symbol> symbols;  // all of the page, turned as it is
  std::string kind;
  std::size_t instance;  // among its kind's copies
  kv::cad::BoxStyle style;
  kv::cad::Score score;
  std::vector<kv::AutoCountCandidateResult> results;
  std::string error;
};

// The symbol of any kind nearest to a point, if within one and a half of its tolerances.
std::string lies_on(const std::vector<kv::cad::Symbol>& all, float x, float y) {
  std::map<std::string, int> index;
  std::string best = "nothing";
  float best_d = 1e30f;
  for (const auto& s : all) {
    const int i = index[s.kind]++;
    const float d = std::hypot(x - s.cx, y - s.cy);
    if (d <= 1.5f * kv::cad::tolerance(s) && d < best_d) {
      best_d = d;
      best = s.kind + "#" + std::to_string(i);
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bool detail = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--detail") == 0) detail = true;
    else only = argv[i];
  }

  std::vector<Run> runs;
  std::map<std::string, std::unique_ptr<kv::AppState>> states;
  for (const Page& p : kPages) {
    if (!only.empty() && p.label.find(only) == std::string::npos) continue;
    std::vector<kv::cad::Symbol> symbols = kv::cad::read_symbols(fixture(p.symbols));
    if (symbols.empty()) {
      std::fprintf(stderr, "no symbols in %s\n", p.symbols.c_str());
      return 1;
    }
    for (auto& s : symbols) s = kv::cad::turned(s, p.quarter_turns, 612 * 3, 792 * 3);
    if (!states.count(p.pdf)) {
      auto state = std::make_unique<kv::AppState>();
      (*state->documents.write())["s"] = kv::MuPdfDoc::open(fixture(p.pdf)).value();
      states[p.pdf] = std::move(state);
    }
    std::vector<std::string> kinds;
    for (const auto& s : symbols)
      if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) kinds.push_back(s.kind);
    for (const auto& kind : kinds) {
      const std::size_t n = kv::cad::of_kind(symbols, kind).size();
      for (std::size_t i = 0; i < n; ++i)
        for (kv::cad::BoxStyle style : kv::cad::kBoxStyles) runs.push_back({&p, symbols, kind, i, style, {}, {}, {}});
    }
  }

  // The detector is single-threaded: four samples at a time.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < runs.size();) {
      Run& r = runs[i];
      const auto copies = kv::cad::of_kind(r.symbols, r.kind);
      const kv::AutoCountRect box = kv::cad::sample_box(copies[r.instance], r.style);
      kv::AutoCountArgs args{"s", r.page->index, box.x, box.y, box.width, box.height, 3.0f, 0.62f};
      auto found = kv::detect_count_candidates(*states[r.page->pdf], args);
      if (!found) {
        r.error = found.error().message();
        r.score = kv::cad::score({}, copies);
        continue;
      }
      r.results = *found;
      r.score = kv::cad::score(r.results, copies);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();

  std::printf("%-21s %-18s %4s  %-12s %-12s %-12s  (found copies/results of each box)\n", "sheet", "kind", "copy",
              "snug", "loose", "tight");
  for (std::size_t i = 0; i < runs.size(); i += 3) {
    std::printf("%-21s %-18s %4zu ", runs[i].page->label.c_str(), runs[i].kind.c_str(), runs[i].instance);
    for (std::size_t j = i; j < i + 3; ++j) {
      char cell[32];
      if (runs[j].error.empty())
        std::snprintf(cell, sizeof cell, "%zu/%zu", runs[j].score.hits(), runs[j].score.results);
      else
        std::snprintf(cell, sizeof cell, "error");
      std::printf(" %-12s", cell);
    }
    std::printf(" of %zu\n", runs[i].score.found.size());
  }

  struct Sum {
    double precision = 0, recall = 0, worst_recall = 1;
    std::size_t n = 0, perfect = 0, errors = 0;
  };
  std::map<std::string, Sum> sums;  // "sheet kind style", and "all style"
  for (const Run& r : runs) {
    for (const std::string& key : {r.page->label + " " + r.kind + " " + kv::cad::style_name(r.style),
                                   std::string("all ") + kv::cad::style_name(r.style), std::string("all all")}) {
      Sum& s = sums[key];
      s.precision += r.score.precision();
      s.recall += r.score.recall();
      s.worst_recall = std::min<double>(s.worst_recall, r.score.recall());
      s.perfect += r.error.empty() && r.score.hits() == r.score.found.size() && r.score.false_hits.empty();
      s.errors += !r.error.empty();
      ++s.n;
    }
  }
  std::printf("\n%-42s %9s %9s %12s %8s %7s\n", "sheet kind box", "precision", "recall", "worst recall", "perfect",
              "errors");
  for (const auto& [key, s] : sums)
    std::printf("%-42s %9.2f %9.2f %12.2f %4zu/%-3zu %7zu\n", key.c_str(), s.precision / s.n, s.recall / s.n,
                s.worst_recall, s.perfect, s.n, s.errors);

  if (detail) {
    std::printf("\nimperfect counts:\n");
    for (const Run& r : runs) {
      if (r.error.empty() && r.score.false_hits.empty() && r.score.hits() == r.score.found.size()) continue;
      std::printf("%s %s#%zu %s:", r.page->label.c_str(), r.kind.c_str(), r.instance, kv::cad::style_name(r.style));
      if (!r.error.empty()) std::printf(" error \"%s\"", r.error.c_str());
      const auto copies = kv::cad::of_kind(r.symbols, r.kind);
      for (std::size_t i = 0; i < copies.size(); ++i)
        if (!r.score.found[i]) std::printf(" missed #%zu(%.0f,%.0f)", i, copies[i].cx, copies[i].cy);
      for (std::size_t f : r.score.false_hits) {
        const auto& c = r.results[f];
        std::printf(" false(%.0f,%.0f %.2f on %s)", c.center.x, c.center.y, c.score,
                    lies_on(r.symbols, c.center.x, c.center.y).c_str());
      }
      std::printf("\n");
    }
  }
  return 0;
}
