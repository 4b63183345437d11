#include "export/export_pdf.h"

#include <cmath>
#include <cstdio>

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

// The stamp of one page, placed over the markups' rectangle; a page whose stamp cannot be drawn
// or compressed simply has none.
void place_stamp(MuPdfOverlay& overlay, size_t dest, int32_t src, const Markups& list) {
  auto bounds = stamp_bounds(list);
  if (!bounds) return;
  const WorldRect& r = bounds->expanded;
  const StampCanvas canvas = stamp_canvas(r);
  log_debug_block(overlay, dest, src, *bounds, canvas);
  auto image = render_markups(canvas, list);
  auto stamp = image ? deflate_stamp(*image) : unexpected(std::move(image).error());
  const double x = r.x0 / 3, y = r.y0 / 3, w = (r.x1 - r.x0) / 3, h = (r.y1 - r.y0) / 3;
  std::printf("DEBUG Stamp: Dest x=%s, y=%s, w=%s, h=%s (PDF Points)\nDEBUG Stamp: Output stamp size=%zu bytes\n",
              num(x).c_str(), num(y).c_str(), num(w).c_str(), num(h).c_str(),
              stamp ? stamp->rgb.size() + stamp->alpha.size() : size_t{0});
  if (stamp)
    (void)overlay.draw_deflated_rgba(stamp->rgb, stamp->alpha, stamp->width, stamp->height, static_cast<float>(x),
                                     static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

Expected<Unit, std::string> export_page(MuPdfDoc& out, MuPdfDoc& source, const PageGroups& groups, size_t dest,
                                        int32_t src, bool include_area_labels) {
  std::printf("DEBUG: processing page %d (dest %zu)\n", src, dest);
  if (auto copied = out.copy_page_from(source, src); !copied) return unexpected(copied.error().message());
  const Markups list = groups.list_for(src);
  if (list.empty()) return Unit{};
  auto overlay = out.begin_overlay(static_cast<int32_t>(dest));
  if (!overlay) return unexpected(overlay.error().message());
  place_stamp(*overlay, dest, src, list);
  const auto measure = [&](const std::string& text, float size) { return overlay->measure_text(text, size); };
  draw_vector_ops(*overlay, vector_ops(list, include_area_labels, measure));
  if (const int code = overlay->finish(); code != 0)
    return unexpected("Failed to end overlay (code: " + std::to_string(code) + ")");
  return Unit{};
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
    const PageGroups groups = group_markups(p.markups);
    for (size_t d = 0; d < p.page_indices.size(); d++) {
      auto page = export_page(**out, **source, groups, d, p.page_indices[d], p.include_area_labels);
      if (!page) return page;
    }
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
