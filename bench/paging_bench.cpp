// Paging through a plan set of large sheets the way the page canvas asks for them: the first
// image fitted to a 1280 x 800 view, the neighbours prefetched (at that zoom, then at 3) on a
// worker while the zoom-3 image is asked for on the handler's thread, and every fifth sheet a few
// view tiles of a zoomed-in corner. Prints the peak resident memory of the process and the time
// of a Page Down whose first image was prefetched, of one that was not, and of a Page Up back.
// Each plan set runs in a process of its own, so that one set's peak is not the next one's floor.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "protocol/page_image_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PlanSet {
  const char* file;
  const char* label;
  float first_zoom;  // what the canvas asks first for a sheet of this size fitted to 1280 x 800
  float width, height;
};

// VmHWM or VmRSS of this process, in MB.
double status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string page_uri(int page, float zoom) {
  return "korvanel://localhost/rgba/page/set/" + std::to_string(page) + ".png?zoom=" + std::to_string(zoom);
}

// Times one request; its status goes to `status`.
double timed_get(kv::AppState& state, const std::string& uri, int* status = nullptr) {
  auto t0 = Clock::now();
  auto r = kv::handle_page_image_request(state, uri);
  if (status) *status = r.status;
  return ms_since(t0);
}

void view_tiles(kv::AppState& state, int page, const PlanSet& set) {
  const float side = 341;  // 1024-pixel tiles at zoom 3
  for (int row = 0; row < 2; row++)
    for (int col = 0; col < 2; col++) {
      float x = set.width / 2 + col * side, y = set.height / 2 + row * side;
      timed_get(state, "korvanel://localhost/rgba/tile/set/" + std::to_string(page) + ".png?zoom=3&x=" +
                           std::to_string(x) + "&y=" + std::to_string(y) + "&w=341&h=341");
    }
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
    double first = timed_get(state, page_uri(page, set.first_zoom));
    std::vector<int32_t> neighbours;
    for (int n : {page - 1, page + 1})
      if (n >= 0 && n < pages) neighbours.push_back(n);
    std::thread prefetch([&] {
      kv::prefetch_pages(state, "set", neighbours, set.first_zoom);
      kv::prefetch_pages(state, "set", neighbours, 3.0f);
    });
    double sharp = timed_get(state, page_uri(page, 3.0f), &zoom3_status);
    if (page % 5 == 0) view_tiles(state, page, set);
    prefetch.join();
    if (down) down->push_back(first);
    if (zoom3) zoom3->push_back(sharp);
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
  auto heap = opened->with_bridge([](bridge_context* ctx, bridge_document* d) -> kv::AppResult<Heap> {
    return Heap{mupdf_debug_cached_list_count(d), mupdf_debug_cached_list_bytes(d, -1), mupdf_debug_heap_bytes(ctx)};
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

}  // namespace

int main() {
  const PlanSet sets[] = {
      {"plan_set_36x24.pdf", "36 x 24 in", 0.417f, 2592, 1728},
      {"plan_set_30x20.pdf", "30 x 20 in", 0.5f, 2160, 1440},
  };
  int failed = 0;
  for (const auto& set : sets) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      int code = run(set);
      std::fflush(stdout);
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  return failed;
}
