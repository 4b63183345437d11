/*
 * Answers the front end's requests for page text, region text, the outline and search hits. A
 * command reads its arguments, looks the document up by id, calls the extraction or search code
 * and turns the result into JSON. The region command has an extra stage: the box goes from pixels
 * to points, gets its margins and, if it was drawn on another page, is turned to suit the page
 * being read. Search hits are shifted by the page's bounds before they leave.
 */
#include "pdf/text_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "ocr/ocr_cache.h"
#include "pdf/document_lookup.h"
#include "pdf/page_text.h"
#include "protocol/float_text.h"
#include "search/page_search.h"
#include "text/utf8_text.h"

namespace kv {

namespace {

// max(v, 0) where a NaN operand yields 0.
float at_least_zero(float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }

// The fill is a string, not a char, because the box-drawing characters take several bytes in
// UTF-8.
std::string frame(const char* left, const char* fill, const char* right) {
  std::string s = left;
  for (int i = 0; i < 58; ++i) s += fill;
  return s + right;
}

std::string f1(float v) { return fixed_text(v, 1); }

struct RegionArgs {
  std::string id;
  int32_t page = 0;
  // The box as the front end sent it, in pixels at `zoom`; the conversion to points happens in
  // region_in_points.
  float x = 0, y = 0, width = 0, height = 0, zoom = 0;
  std::optional<int32_t> drawn_page;  // the page the box was drawn on, when not this one
};

// Bounds are left, top, right, bottom. A square page counts as not landscape.
bool landscape(const PageBounds& b) { return b[2] - b[0] > b[3] - b[1]; }

// The region moved to where a page's clockwise quarter turns take it, within the page of size w x h.
RegionRect turned(const RegionRect& r, float w, float h, int quarter_turns) {
  // On a page of 600 by 800, the region x 100, y 50, 200 wide and 30 high becomes x 720, y 100, 30
  // by 200 after one turn (800 - 50 - 30 = 720), x 300, y 720, 200 by 30 after two, and x 50, y
  // 300, 30 by 200 after three. Odd turns swap width and height.
  switch (quarter_turns) {
    case 1: return {h - r.y - r.height, r.x, r.height, r.width};
    case 2: return {w - r.x - r.width, h - r.y - r.height, r.width, r.height};
    case 3: return {r.y, w - r.x - r.width, r.height, r.width};
    default: return r;
  }
}

// The box as the page `a.page` holds it, from the page it was drawn on.
AppResult<RegionRect> region_for_page(MuPdfDoc& doc, const RegionArgs& a, const RegionRect& drawn_region,
                                      const PageBounds& bounds) {
  // The usual case ends here, without asking the document about a second page.
  if (!a.drawn_page || *a.drawn_page == a.page) return drawn_region;
  auto drawn_bounds = doc.get_page_bounds(*a.drawn_page);
  if (!drawn_bounds) return unexpected(drawn_bounds.error());
  auto drawn_turn = doc.get_page_turn(*a.drawn_page);
  if (!drawn_turn) return unexpected(drawn_turn.error());
  auto turn = doc.get_page_turn(a.page);
  if (!turn) return unexpected(turn.error());
  return region_on_page(drawn_region, *drawn_bounds, *drawn_turn, bounds, *turn);
}

void print_region_head(const RegionArgs& a) {
  const std::string sep = frame("╠", "─", "╣");
  // Cuts at a character boundary, so a multi-byte character near the 20th byte is not split in the
  // log.
  std::string id = a.id.substr(0, floor_char_boundary(a.id, 20));
  std::printf("\n%s\n", frame("╔", "═", "╗").c_str());
  std::printf("║           EXTRACT REGION TEXT - DEBUG LOG                ║\n");
  std::printf("%s\n", frame("╠", "═", "╣").c_str());
  std::printf("║ Document ID: %s...\n", id.c_str());
  std::printf("║ Page Index: %d\n", a.page);
  std::printf("%s\n", sep.c_str());
  std::printf("║ FRONTEND COORDS (pixels at zoom=%sx):\n", shortest_text(a.zoom).c_str());
  std::printf("║   x=%s, y=%s, w=%s, h=%s\n", f1(a.x).c_str(), f1(a.y).c_str(), f1(a.width).c_str(),
              f1(a.height).c_str());
}

void print_region_transform(const RegionArgs& a, const PageBounds& b, const RegionRect& r) {
  const std::string sep = frame("╠", "─", "╣");
  const std::string zoom = shortest_text(a.zoom);
  std::printf("%s\n", sep.c_str());
  std::printf("║ PAGE BOUNDS (PDF pts): (%s, %s) to (%s, %s)\n", f1(b[0]).c_str(), f1(b[1]).c_str(), f1(b[2]).c_str(),
              f1(b[3]).c_str());
  std::printf("║ Page size: %sx%s pts\n", fixed_text(b[2] - b[0], 0).c_str(), fixed_text(b[3] - b[1], 0).c_str());
  std::printf("%s\n", sep.c_str());
  std::printf("║ COORDINATE TRANSFORM: frontend/zoom = PDF\n");
  std::printf("║   %s/%s = %s (pdf_x)\n", f1(a.x).c_str(), zoom.c_str(), fixed_text(r.x, 2).c_str());
  std::printf("║   %s/%s = %s (pdf_y)\n", f1(a.y).c_str(), zoom.c_str(), fixed_text(r.y, 2).c_str());
  std::printf("%s\n", sep.c_str());
  std::printf("║ TARGET REGION (PDF pts): x=%s y=%s w=%s h=%s\n", f1(r.x).c_str(), f1(r.y).c_str(), f1(r.width).c_str(),
              f1(r.height).c_str());
  std::printf("║ Region box: (%s, %s) to (%s, %s)\n", f1(r.x).c_str(), f1(r.y).c_str(), f1(r.x + r.width).c_str(),
              f1(r.y + r.height).c_str());
  std::printf("%s\n", frame("╚", "═", "╝").c_str());
  std::fflush(stdout);
}

Json hits_json(const std::vector<SearchHit>& hits) {
  Json out = Json::array();
  for (const auto& h : hits) out.push_back(to_json(h));
  return out;
}

// Shifts page hits by the left and top edge of the page's bounds, the values both search commands
// pass through here.
std::vector<SearchHit> in_world(const std::vector<SearchHit>& hits, const PageBounds& b) {
  std::vector<SearchHit> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(to_world(h, b[0], b[1]));
  return out;
}

}  // namespace

RegionRect region_on_page(const RegionRect& region, const PageBounds& drawn, int drawn_turn, const PageBounds& page,
                          int turn) {
  // The remainder in C++ keeps the sign, hence the second step: from turn 3 to turn 0 gives -3,
  // then 1, one clockwise quarter turn.
  const int apart = ((turn - drawn_turn) % 4 + 4) % 4;
  // A quarter turn should swap a sheet's long and short side. If both pages are landscape, or
  // neither is, the turn does not show and the region stays as drawn.
  if (apart == 0 || (apart % 2 == 1 && landscape(drawn) == landscape(page))) return region;
  // The size is that of the page the box was drawn on, since the region is still in that page's
  // coordinates.
  return turned(region, drawn[2] - drawn[0], drawn[3] - drawn[1], apart);
}

RegionRect region_in_points(float x, float y, float width, float height, float zoom) {
  // At zoom 2 a box at x 300, y 100 of 400 by 40 pixels becomes x 120, y 40, 230 by 40 points: the
  // right edge stays at 350, while top and bottom each gain 10. Clamping moves only the corner and
  // leaves the size: x 20 gives 10 - 30, so 0, and the 230 wide region then ends at 230 instead of
  // 210.
  return RegionRect{at_least_zero(x / zoom - 30.0f), at_least_zero(y / zoom - 10.0f), width / zoom + 30.0f,
                    height / zoom + 20.0f};
}

CommandResult cmd_extract_page_text(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto page = args.i32("pageIdx");
  // One check after the last read covers all the arguments; the document is not looked up when one
  // of them failed.
  if (args.failed()) return Json();
  auto doc = shared_document(env.state, id);
  if (!doc) return app_error(doc.error());
  return to_command_result(extract_text(**doc, page));
}

CommandResult cmd_extract_region_text(ArgReader& args, CommandEnv& env) {
  RegionArgs a;
  a.id = args.text("id");
  a.page = args.i32("pageIdx");
  a.x = args.f32("x");
  a.y = args.f32("y");
  a.width = args.f32("width");
  a.height = args.f32("height");
  a.zoom = args.f32("zoom");
  a.drawn_page = args.get_optional<int32_t>("drawnPageIdx");
  if (args.failed()) return Json();
  print_region_head(a);
  auto doc = shared_document(env.state, a.id);
  // This command and the outline command answer errors as plain message text, while page text and
  // search go through app_error. A change of form would reach the front end.
  if (!doc) return unexpected(plain_lookup_error(doc.error()));
  auto bounds = (*doc)->get_page_bounds(a.page);
  if (!bounds) return unexpected(bounds.error().message());
  // The margins go round the box as drawn, where its text reads upright; the box is then turned.
  auto region = region_for_page(**doc, a, region_in_points(a.x, a.y, a.width, a.height, a.zoom), *bounds);
  if (!region) return unexpected(region.error().message());
  // Logged before the extraction, so the log holds the region even when the next call fails.
  print_region_transform(a, *bounds, *region);
  auto text = extract_text_in_region(**doc, a.page, *region);
  if (!text) return unexpected(text.error().message());
  std::printf("  └─ FINAL RESULT: \"%s\"\n\n", text->c_str());
  std::fflush(stdout);
  return Json(*text);
}

CommandResult cmd_get_pdf_outline(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  if (args.failed()) return Json();
  std::printf("[DEBUG OUTLINE IMPL] get_pdf_outline called for id=%s\n", id.c_str());
  std::fflush(stdout);
  auto doc = shared_document(env.state, id);
  if (!doc) return unexpected(plain_lookup_error(doc.error()));
  std::printf("[DEBUG OUTLINE IMPL] Document found, calling get_outline...\n");
  auto outline = get_outline(**doc);
  if (!outline) {
    std::printf("[DEBUG OUTLINE IMPL] get_outline error: %s\n", outline.error().message().c_str());
    std::fflush(stdout);
    return unexpected(outline.error().message());
  }
  std::printf("[DEBUG OUTLINE IMPL] Received %zu outline entries\n", outline->size());
  Json out = Json::array();
  for (size_t i = 0; i < outline->size(); ++i) {
    const auto& e = (*outline)[i];
    // Only the first five entries are logged; the answer still gets all of them.
    if (i < 5) {
      std::string page = e.page ? "Some(" + std::to_string(*e.page) + ")" : "None";
      std::printf("[DEBUG OUTLINE IMPL] Entry[%zu]: title='%s', page_idx=%s\n", i, e.title.c_str(), page.c_str());
    }
    Json item = Json::object();
    item["title"] = e.title;
    // An entry without a page carries an explicit null, so the key is present in every item.
    item["page_idx"] = e.page ? Json(*e.page) : Json();
    out.push_back(std::move(item));
  }
  std::fflush(stdout);
  return out;
}

CommandResult cmd_search_page(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto page = args.i32("pageIdx");
  auto query = args.text("query");
  if (args.failed()) return Json();
  auto doc = shared_document(env.state, id);
  if (!doc) return app_error(doc.error());
  auto hits = search_page(id, *doc, page, query, *env.state.ocr_cache);
  if (!hits) return app_error(hits.error());
  // Fetched after the search; if it fails the whole command fails, unlike the document search,
  // which drops just that page.
  auto bounds = (*doc)->get_page_bounds(page);
  if (!bounds) return app_error(bounds.error());
  return hits_json(in_world(*hits, *bounds));
}

CommandResult cmd_search_document(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto query = args.text("query");
  if (args.failed()) return Json();
  auto doc = shared_document(env.state, id);
  if (!doc) return app_error(doc.error());
  Json out = Json::array();
  for (int32_t page = 0; page < (*doc)->page_count(); ++page) {
    auto hits = search_page(id, *doc, page, query, *env.state.ocr_cache);
    // A failed search on one page ends the command, and the hits gathered from earlier pages are
    // discarded.
    if (!hits) return app_error(hits.error());
    // Pages without hits are left out, so a position in the list is not a page number; each result
    // carries its own.
    if (hits->empty()) continue;
    auto bounds = (*doc)->get_page_bounds(page);
    if (!bounds) continue;
    out.push_back(to_json(PageSearchResult{page, in_world(*hits, *bounds)}));
  }
  return out;
}

}  // namespace kv
