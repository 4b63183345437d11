// Commands on registered documents: page box, PNG bytes, prefetching into and dropping from the
// image caches, and the OCR capability answer.
#pragma once

#include "commands/dispatcher.h"
#include "pdf/mupdf_doc.h"

namespace kv {

CommandResult cmd_get_page_dimensions(ArgReader& args, CommandEnv& env);
CommandResult cmd_get_page_image_bytes(ArgReader& args, CommandEnv& env);
CommandResult cmd_prefetch_pages(ArgReader& args, CommandEnv& env);
CommandResult cmd_prefetch_thumbnails(ArgReader& args, CommandEnv& env);
CommandResult cmd_invalidate_pdf_cache(ArgReader& args, CommandEnv& env);
CommandResult cmd_has_ocr_support(ArgReader& args, CommandEnv& env);

// A page box as get_page_dimensions answers it: [x0, y0, x1, y1], each number as its 32-bit float.
Json page_box_json(const PageBounds& box);

AppResult<PageBounds> get_page_dimensions(AppState& state, const std::string& id, int32_t page);
AppResult<Bytes> get_page_image_bytes(AppState& state, const std::string& id, int32_t page, float zoom);
// Renders into the RGBA cache every listed page it lacks; skips bad pages silently. A page being
// rendered already is waited for, not rendered twice.
void prefetch_pages(AppState& state, const std::string& id, const std::vector<int32_t>& pages, float zoom);
// The same for the PNG page images the page list shows (the PNG cache), so that the page-image
// handler answers them from the cache instead of rendering them on the window's thread.
void prefetch_thumbnails(AppState& state, const std::string& id, const std::vector<int32_t>& pages, float zoom);
// Drops every entry (pages and tiles) of the document from one image cache.
void drop_cached_images(Guarded<ImageCache>& images, const std::string& id);
// Both caches' entries of the id: its document was replaced. Call under the documents write lock.
void drop_all_cached_images(AppState& state, const std::string& id);
// Drops every RGBA entry (pages and tiles) of the document; PNG entries stay.
void invalidate_pdf_cache(AppState& state, const std::string& id);

}  // namespace kv
