#include "export/export_pdf.h"

#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/file_checks.h"
#include "export/page_groups.h"
#include "export/stamp_rect.h"
#include "export/vector_pass.h"
#include "pdf/mupdf_doc.h"
#include "protocol/float_text.h"

namespace kv {

namespace {

std::string num(double v) { return shortest_double_text(v); }

std::string six(const char* label, const WorldRect& r) {
  return std::string(label) + "x0=" + num(r.x0) + ", y0=" + num(r.y0) + ", x1=" + num(r.x1) + ", y1=" + num(r.y1) +
         ", width=" + num(r.x1 - r.x0) + ", height=" + num(r.y1 - r.y0);
}

void log_debug_block(const MuPdfOverlay& overlay, size_t dest, int32_t src, const StampBounds& b,
                     const StampCanvas& canvas) {
  std::printf("=== PDF EXPORT DEBUG ===\nPage Index: %zu (Src: %d)\n", dest, src);
  // From the open overlay: looking the page up again by number costs a walk of the page tree.
  if (auto pb = overlay.page_bounds()) {
    const auto& v = *pb;
    std::printf("PDF Page Bounds (Points): x0=%s, y0=%s, x1=%s, y1=%s, width=%s, height=%s\n",
                shortest_text(v[0]).c_str(), shortest_text(v[1]).c_str(), shortest_text(v[2]).c_str(),
                shortest_text(v[3]).c_str(), shortest_text(v[2] - v[0]).c_str(), shortest_text(v[3] - v[1]).c_str());
  }
  std::printf("%s\n%s\n", six("Frontend AABB (3x Pixels): ", b.points).c_str(),
              six("Expanded Rect (3x Pixels): ", b.expanded).c_str());
  std::printf("Rasteriser (cairo): render_w=%upx, render_h=%upx, EXPORT_SCALE=%s\n", canvas.width, canvas.height,
              num(canvas.scale_x).c_str());
}

// A stamp's two streams once in the output's spool.
struct SpooledStamp {
  SpooledData rgb, alpha;
  uint32_t width = 0, height = 0;
  size_t size() const { return rgb.count + alpha.count; }
};

// One output page on its way through the export. The stamp is drawn, compressed and spooled
// ahead on a worker; everything else happens in page order on the document.
struct PageWork {
  int32_t src = 0;
  Markups list;
  std::optional<StampBounds> bounds;
  StampCanvas canvas;
  std::optional<SpooledStamp> spooled;
  std::optional<DeflatedStamp> stamp;  // in memory, when the spool could not take it
};

// Pages on their way at once: several per thread. Pages go into the document in order, so a
// page whose stamp is slow (a dense page, its thread preempted) holds up the pages behind it;
// with only one page per thread, every thread then waited for it idle. A page waiting its turn
// holds only where its stamp lies in the spool: drawing memory (a band of rows, about 1 MB for a
// letter page, and the streams until they are spooled) is per thread, in the StampMemoryPool.
size_t pages_in_flight() { return std::clamp<size_t>(4 * std::thread::hardware_concurrency(), 4, 64); }

// What drawing one stamp needs: its band of rows and room for its streams.
struct StampMemory {
  std::vector<unsigned char> band;
  DeflatedStamp streams;
};

// Memory for the stamps in flight, reused from stamp to stamp (fresh memory costs page faults,
// and freeing it stalls every thread) and freed with the export.
class StampMemoryPool {
 public:
  StampMemory take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    auto memory = std::move(free_.back());
    free_.pop_back();
    return memory;
  }
  void give_back(StampMemory memory) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(memory));
  }

 private:
  std::mutex mutex_;
  std::vector<StampMemory> free_;
};

// A page whose stamp cannot be drawn or compressed simply has none. The streams go to the
// output's spool here, off the document's thread, and stay in memory only when it cannot take
// them.
void draw_stamp(PageWork& page, StampMemoryPool& pool, MuPdfDoc& out) {
  if (!page.bounds || page.canvas.width == 0 || page.canvas.height == 0) return;
  StampMemory memory = pool.take();
  auto stamp = draw_deflated_stamp(page.canvas, page.list, memory.band, std::move(memory.streams));
  if (stamp && !stamp->rgb.empty()) {
    auto rgb = out.spool_data(stamp->rgb);
    auto alpha = rgb ? out.spool_data(stamp->alpha) : std::nullopt;
    if (rgb && alpha) {
      page.spooled = SpooledStamp{*rgb, *alpha, stamp->width, stamp->height};
      memory.streams = std::move(*stamp);
    } else {
      page.stamp = std::move(*stamp);
      page.stamp->rgb.shrink_to_fit();  // kept until its page takes it
      page.stamp->alpha.shrink_to_fit();
    }
  }
  pool.give_back(std::move(memory));
}

// The stamp, placed over the markups' rectangle.
void place_stamp(MuPdfOverlay& overlay, size_t dest, PageWork& page) {
  if (!page.bounds) return;
  const WorldRect& r = page.bounds->expanded;
  log_debug_block(overlay, dest, page.src, *page.bounds, page.canvas);
  log_stamp_drawing(page.canvas, page.list);
  const double x = r.x0 / 3, y = r.y0 / 3, w = (r.x1 - r.x0) / 3, h = (r.y1 - r.y0) / 3;
  const auto& stamp = page.stamp;
  const auto& spooled = page.spooled;
  std::printf("DEBUG Stamp: Dest x=%s, y=%s, w=%s, h=%s (PDF Points)\nDEBUG Stamp: Output stamp size=%zu bytes\n",
              num(x).c_str(), num(y).c_str(), num(w).c_str(), num(h).c_str(),
              spooled ? spooled->size() : stamp ? stamp->rgb.size() + stamp->alpha.size() : size_t{0});
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
             fh = static_cast<float>(h);
  if (spooled)
    (void)overlay.draw_spooled_rgba(spooled->rgb, spooled->alpha, spooled->width, spooled->height, fx, fy, fw, fh);
  else if (stamp && !stamp->rgb.empty())
    (void)overlay.draw_deflated_rgba(stamp->rgb, stamp->alpha, stamp->width, stamp->height, fx, fy, fw, fh);
  page.stamp.reset();
}

Expected<Unit, std::string> export_page(MuPdfDoc& out, MuPdfDoc& source, size_t dest, PageWork& page,
                                        bool include_area_labels) {
  std::printf("DEBUG: processing page %d (dest %zu)\n", page.src, dest);
  if (auto copied = out.copy_page_from(source, page.src); !copied) return unexpected(copied.error().message());
  if (page.list.empty()) return Unit{};
  auto overlay = out.begin_overlay(static_cast<int32_t>(dest));
  if (!overlay) return unexpected(overlay.error().message());
  place_stamp(*overlay, dest, page);
  const auto measure = [&](const std::string& text, float size) { return overlay->measure_text(text, size); };
  draw_vector_ops(*overlay, vector_ops(page.list, include_area_labels, measure));
  if (const int code = overlay->finish(); code != 0)
    return unexpected("Failed to end overlay (code: " + std::to_string(code) + ")");
  return Unit{};
}

// Every page in order, with up to pages_in_flight() stamps drawn ahead of the page that takes
// them. Stops at the first failure and answers it.
Expected<Unit, std::string> export_pages(MuPdfDoc& out, MuPdfDoc& source, const ExportPayload& p) {
  const PageGroups groups = group_markups(p.markups);
  std::vector<PageWork> pages(p.page_indices.size());
  const size_t in_flight = pages_in_flight();
  StampMemoryPool pool;
  Expected<Unit, std::string> result = Unit{};  // written by the last stage only
  std::atomic<bool> failed = false;
  size_t next = 0;
  tbb::parallel_pipeline(
      in_flight,
      tbb::make_filter<void, size_t>(tbb::filter_mode::serial_in_order,
                                     [&](tbb::flow_control& fc) -> size_t {
                                       if (next == pages.size() || failed) {
                                         fc.stop();
                                         return 0;
                                       }
                                       PageWork& page = pages[next];
                                       page.src = p.page_indices[next];
                                       page.list = groups.list_for(page.src);
                                       if (!page.list.empty()) page.bounds = stamp_bounds(page.list);
                                       if (page.bounds) page.canvas = stamp_canvas(page.bounds->expanded);
                                       return next++;
                                     }) &
          tbb::make_filter<size_t, size_t>(tbb::filter_mode::parallel,
                                           [&](size_t d) {
                                             draw_stamp(pages[d], pool, out);
                                             return d;
                                           }) &
          tbb::make_filter<size_t, void>(tbb::filter_mode::serial_in_order, [&](size_t d) {
            PageWork& page = pages[d];
            if (result) result = export_page(out, source, d, page, p.include_area_labels);
            if (!result) failed = true;
            page.stamp.reset();
            page.list = Markups{};
          }));
  return result;
}

}  // namespace

Expected<Unit, std::string> export_pdf(const ExportPayload& p) {
  if (p.source_path.empty() || p.output_path.empty()) return unexpected(std::string("Paths cannot be empty"));
  if (auto why = output_file_problem(p.output_path)) return unexpected("Cannot save the PDF there: " + *why);
  std::printf("Exporting to: %s\nTotal pages to export: %zu\n", p.output_path.c_str(), p.page_indices.size());
  auto result = [&]() -> Expected<Unit, std::string> {
    auto out = MuPdfDoc::create_new();
    if (!out) return unexpected(out.error().message());
    auto source = (*out)->open_sibling(p.source_path);
    if (!source) return unexpected(source.error().message());
    if (auto pages = export_pages(**out, **source, p); !pages) return pages;
    if (auto saved = (*out)->save(p.output_path); !saved) return unexpected(saved.error().message());
    return Unit{};
  }();
  std::fflush(stdout);
  return result;
}

CommandResult cmd_export_pdf(ArgReader& args, CommandEnv&) {
  ExportPayload p;
  p.source_path = args.text("sourcePath");
  p.output_path = args.text("outputPath");
  p.page_indices = args.i32_array("pageIndices");
  p.markups = args.get<commands::MarkupsByKey>("markups");
  p.legend = args.get_optional<commands::LegendData>("legend");
  p.include_area_labels = args.boolean("includeAreaLabels");
  if (args.failed()) return Json();
  auto done = export_pdf(p);
  if (!done) return unexpected(std::move(done).error());
  return Json();
}

}  // namespace kv
