// Commands on the text of registered documents: page text, region text, the outline, and page
// and document search.
#pragma once

#include "commands/dispatcher.h"
#include "pdf/page_text.h"

namespace kv {

CommandResult cmd_extract_page_text(ArgReader& args, CommandEnv& env);
CommandResult cmd_extract_region_text(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_pdf_outline(ArgReader& args, CommandEnv& env);
CommandResult cmd_search_page(ArgReader& args, CommandEnv& env);
CommandResult cmd_search_document(ArgReader& args, CommandEnv& env);

// The region command's conversion of a front-end box (pixels at `zoom`) to PDF points, with its
// margins: 30 points to the left, 10 above and below.
RegionRect region_in_points(float x, float y, float width, float height, float zoom);

// A region of the page it was drawn on (`drawn`: that page's bounds and turn) where it falls on a
// page turned `turn`: turned with the page when the two show the same sheet turned apart. Pages
// of one turn, and pages a quarter turn apart that still show the same shape (their drawing was
// laid on its side to make up for the turn), keep the region as drawn.
RegionRect region_on_page(const RegionRect& region, const PageBounds& drawn, int drawn_turn, const PageBounds& page,
                          int turn);

}  // namespace kv
