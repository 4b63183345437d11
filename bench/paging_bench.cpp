// Paging through a plan set of large sheets the way the page canvas asks for them: the first
// image fitted to a 1280 x 800 view, the neighbours prefetched (at that zoom, then at 3) on a
// worker while the zoom-3 image is asked for on the handler's thread, and every fifth sheet a few
// view tiles of a zoomed-in corner. Prints the peak resident memory of the process and the time
// of a Page Down whose first image was prefetched, of one that was not, and of a Page Up back.
// Each plan set runs in a process of its own, so that one set's peak is not the next one's floor.
// A last run pages through a set of scans split into 40 PDFs, all open at once as a project holds
// them: its peak should stay bounded by the shared budgets, not grow with the number of files.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "proc_status.h"
#include "protocol/page_image_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using kv::bench::status_mb;

struct PlanSet {
  const char* file;
  const char* label;
  float first_zoom;  // what the canvas asks first for a sheet of this size fitted to 1280 x 800
  float width, height;
};

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string page_uri(const std::string& id, int page, float zoom) {
  return "korvanel://localhost/rgba/page/" + id + "/" + std::to_string(page) + ".png?zoom=" + std::to_string(zoom);
}

// Times one request; its status goes to `status`.
double timed_get(kv::AppState& state, const std::string& uri, int* status = nullptr) {
  auto t0 = Clock::now();
  auto r = kv::handle_page_image_request(state, uri);
  if (status) *status = r.status;
  return ms_since(t0);
}

void view_tiles(kv::AppState& state, const std::string& id, int page, const PlanSet& set) {
  const float side = 341;  // 1024-pixel tiles at zoom 3
  for (int row = 0; row < 2; row++)
    for (int col = 0; col < 2; col++) {
      float x = set.width / 2 + col * side, y = set.height / 2 + row * side;
      timed_get(state, "korvanel://localhost/rgba/tile/" + id + "/" + std::to_string(page) + ".png?zoom=3&x=" +
                           std::to_string(x) + "&y=" + std::to_string(y) + "&w=341&h=341");
    }
}

// One sheet as the canvas shows it: the fitted first image, the neighbours prefetched on a worker
// (at that zoom, then at 3) while the zoom-3 image is asked for, and every fifth sheet a few view
// tiles of a zoomed-in corner.
void page_step(kv::AppState& state, const PlanSet& set, const std::string& id, int page, int pages,
               std::vector<double>* down, std::vector<double>* zoom3, int* zoom3_status) {
  double first = timed_get(state, page_uri(id, page, set.first_zoom));
  std::vector<int32_t> neighbours;
  for (int n : {page - 1, page + 1})
    if (n >= 0 && n < pages) neighbours.push_back(n);
  std::thread prefetch([&] {
    kv::prefetch_pages(state, id, neighbours, set.first_zoom);
    kv::prefetch_pages(state, id, neighbours, 3.0f);
  });
  double sharp = timed_get(state, page_uri(id, page, 3.0f), zoom3_status);
  if (page % 5 == 0) view_tiles(state, id, page, set);
  prefetch.join();
  if (down) down->push_back(first);
  if (zoom3) zoom3->push_back(sharp);
}

int run(const PlanSet& set) {
  kv::AppState state;
  auto doc = kv::MuPdfDoc::open(std::string(KV_FIXTURE_DIR) + "/" + set.file);
  if (!doc) {
    std::fprintf(stderr, "paging_bench: cannot open %s: %s\n", set.file, doc.error().message().c_str());
    return 1;
  }
  const int pages = (*doc)->page_count();
  (*state.documents.write())["set"] = std::move(*doc);
  auto opened = state.documents.read()->at("set");
  const double rss_open = status_mb("VmRSS:");

  std::vector<double> down_prefetched, zoom3_prefetched;
  int zoom3_status = 0;
  auto step = [&](int page, std::vector<double>* down, std::vector<double>* zoom3) {
    page_step(state, set, "set", page, pages, down, zoom3, &zoom3_status);
  };

  auto t_all = Clock::now();
  step(0, nullptr, nullptr);
  for (int page = 1; page < pages; page++) step(page, &down_prefetched, &zoom3_prefetched);
  const double pass_s = ms_since(t_all) / 1000;
  const double rss_pass = status_mb("VmRSS:");

  std::vector<double> up_first, up_zoom3;
  for (int page = pages - 2; page >= pages - 4; page--) step(page, &up_first, &up_zoom3);
  std::vector<double> jump_first, jump_zoom3;
  for (int k = 0; k < 6; k++) step((k * 37 + 11) % (pages - 4), &jump_first, &jump_zoom3);

  std::size_t cache_entries = 0, cache_bytes = 0;
  {
    auto cache = state.rgba_cache.lock();
    for (const auto& key : cache->keys()) {
      cache_entries++;
      if (cache->contains(key)) cache_bytes += (*cache->get(key))->size();
    }
  }
  struct Heap {
    int32_t lists;
    std::size_t list_bytes, heap_bytes;
  };
  auto heap = opened->with_bridge([](bridge_context*, bridge_document* d) -> kv::AppResult<Heap> {
    return Heap{mupdf_debug_cached_list_count(d), mupdf_debug_cached_list_bytes(d, -1), mupdf_debug_heap_bytes()};
  });
  std::printf("%s, %d sheets, zoom-3 image answered %d: peak RSS %.0f MB (after opening %.0f MB, after the pass %.0f MB); "
              "RGBA cache %zu entries, %.0f MB; %d display lists, %.1f MB; MuPDF heap %.1f MB; whole pass %.1f s\n",
              set.label, pages, zoom3_status, status_mb("VmHWM:"), rss_open, rss_pass, cache_entries,
              cache_bytes / 1048576.0, heap->lists, heap->list_bytes / 1048576.0, heap->heap_bytes / 1048576.0, pass_s);
  std::printf("  Page Down, neighbour prefetched: first image %.2f ms, zoom-3 answer %.2f ms (medians of %zu)\n",
              median(down_prefetched), median(zoom3_prefetched), down_prefetched.size());
  std::printf("  Page Up back to a recent sheet: first image %.2f ms, zoom-3 answer %.2f ms\n", median(up_first),
              median(up_zoom3));
  std::printf("  jump to a sheet not prefetched: first image %.2f ms, zoom-3 answer %.2f ms\n", median(jump_first),
              median(jump_zoom3));
  return 0;
}

// `source`'s sheets split into `files` PDFs of `sheets` sheets each (its sheets over again where
// more are asked for), written once into `dir`.
std::vector<std::string> split_set(const std::string& source, const std::string& dir, int files, int sheets) {
  std::vector<std::string> paths;
  for (int f = 0; f < files; f++) {
    std::string path = dir + "/part_" + std::to_string(f) + ".pdf";
    paths.push_back(path);
    if (std::filesystem::exists(path)) continue;
    auto out = kv::MuPdfDoc::create_new();
    if (!out) return {};
    auto from = (*out)->open_sibling(std::string(KV_FIXTURE_DIR) + "/" + source);
    if (!from) return {};
    for (int s = 0; s < sheets; s++)
      if (!(*out)->copy_page_from(**from, (f * sheets + s) % (*from)->page_count())) return {};
    from->reset();
    if (!(*out)->save(path)) return {};
  }
  return paths;
}

// A set of scanned sheets split into `files` PDFs, all open at once, each paged through in turn.
// The decoded scans are what MuPDF's store keeps.
int run_split(int files, int sheets) {
  const PlanSet set{"bench_scan_20.pdf", "scanned letter sheets", 1.0f, 612, 792};
  const std::string dir = "/tmp/korvanel_paging_split_" + std::to_string(files) + "x" + std::to_string(sheets);
  std::filesystem::create_directories(dir);
  auto paths = split_set(set.file, dir, files, sheets);
  if (paths.empty()) {
    std::fprintf(stderr, "paging_bench: cannot write the split set into %s\n", dir.c_str());
    return 1;
  }
  kv::AppState state;
  std::vector<std::string> ids;
  for (size_t f = 0; f < paths.size(); f++) {
    auto doc = kv::MuPdfDoc::open(paths[f]);
    if (!doc) return 1;
    ids.push_back("part" + std::to_string(f));
    (*state.documents.write())[ids.back()] = std::move(*doc);
  }
  const double rss_open = status_mb("VmRSS:");
  std::vector<double> down, zoom3, rss_after;
  int zoom3_status = 0;
  auto t_all = Clock::now();
  for (size_t f = 0; f < ids.size(); f++) {
    page_step(state, set, ids[f], 0, sheets, nullptr, nullptr, &zoom3_status);
    for (int page = 1; page < sheets; page++) page_step(state, set, ids[f], page, sheets, &down, &zoom3, &zoom3_status);
    if ((f + 1) % 10 == 0) rss_after.push_back(status_mb("VmRSS:"));
  }
  const double pass_s = ms_since(t_all) / 1000;
  std::size_t lists = 0, list_bytes = 0;
  for (const auto& id : ids) {
    auto doc = state.documents.read()->at(id);
    (void)doc->with_bridge([&](bridge_context*, bridge_document* d) -> kv::AppResult<kv::Unit> {
      lists += static_cast<std::size_t>(mupdf_debug_cached_list_count(d));
      list_bytes += mupdf_debug_cached_list_bytes(d, -1);
      return kv::Unit{};
    });
  }
  std::printf("%s split into %d PDFs of %d sheets, all open: peak RSS %.0f MB (after opening %.0f MB; after 10, 20, "
              "30, 40 files:",
              set.label, files, sheets, status_mb("VmHWM:"), rss_open);
  for (double mb : rss_after) std::printf(" %.0f", mb);
  std::printf(" MB); %zu display lists, %.1f MB over all files; whole pass %.1f s\n", lists, list_bytes / 1048576.0,
              pass_s);
  std::printf("  Page Down, neighbour prefetched: first image %.2f ms, zoom-3 answer %.2f ms (medians of %zu)\n",
              median(down), median(zoom3), down.size());
  return 0;
}

}  // namespace

// Runs `fn` in a child process; false when it fails.
template <class Fn>
bool in_child(Fn fn) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    int code = fn();
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// With the argument "split", only the split set runs.
int main(int argc, char** argv) {
  const bool split_only = argc > 1 && std::string(argv[1]) == "split";
  const PlanSet sets[] = {
      {"plan_set_36x24.pdf", "36 x 24 in", 0.417f, 2592, 1728},
      {"plan_set_30x20.pdf", "30 x 20 in", 0.5f, 2160, 1440},
  };
  int failed = 0;
  for (const auto& set : sets)
    if (!split_only && !in_child([&] { return run(set); })) failed = 1;
  if (!in_child([] { return run_split(40, 12); })) failed = 1;
  return failed;
}
