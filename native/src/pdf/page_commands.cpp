/*
 * Answers page commands by looking a document up by id under the documents read lock and calling
 * its MuPdfDoc methods. Direct requests return their result or error to the caller, while
 * prefetching goes through warm_image, which leaves its result in an image cache and reports
 * nothing back. In warm_image the render flight is joined first, then the documents lock is taken,
 * and the cache lock is held only for short lookups and inserts. Dropping images works on the same
 * caches, by document id.
 */
#include "pdf/page_commands.h"

#include <cstdio>

#include "ocr/ocr_engine.h"
#include "pdf/mupdf_bridge.h"
#include "protocol/page_image_protocol.h"

namespace kv {

namespace {

// Runs `fn` on the registered document under the documents read lock.
template <class Fn>
auto with_document(AppState& state, const std::string& id, Fn fn) -> decltype(fn(std::declval<MuPdfDoc&>())) {
  // Held until `fn` has returned, so the document cannot be replaced under the write lock while
  // `fn` uses it. `fn` must not keep the reference it is given.
  auto docs = state.documents.read();
  if (docs.poisoned()) return unexpected(AppError::state_lock());
  auto it = docs->find(id);
  if (it == docs->end()) return unexpected(AppError::document_not_found(id));
  return fn(*it->second);
}

}  // namespace

Json page_box_json(const PageBounds& box) {
  Json out = Json::array();
  for (float v : box) out.push_back(json_f32(v));
  return out;
}

AppResult<PageBounds> get_page_dimensions(AppState& state, const std::string& id, int32_t page) {
  return with_document(state, id, [&](MuPdfDoc& doc) { return doc.get_page_bounds(page); });
}

// Renders on every call: page_cache is neither consulted nor filled here, unlike in
// prefetch_thumbnails.
AppResult<Bytes> get_page_image_bytes(AppState& state, const std::string& id, int32_t page, float zoom) {
  return with_document(state, id, [&](MuPdfDoc& doc) { return doc.render_page_to_buffer(page, zoom); });
}

namespace {

// Puts the image of `key` into `images` unless it is there or being rendered (then its render is
// waited for): `render(MuPdfDoc&)` gives the bytes or an error. Bad pages are skipped silently.
template <class Render>
void warm_image(AppState& state, Guarded<ImageCache>& images, const CacheKey& key, Render render) {
  // A poisoned cache counts as a miss. The lock ends with the lambda, so it is not held while
  // waiting or rendering.
  auto cached = [&] {
    auto cache = images.lock();
    return !cache.poisoned() && cache->contains(key);
  };
  if (cached()) return;
  // Joined before the documents lock is taken, so a caller waiting for another's render does not
  // hold that lock meanwhile.
  auto joined = state.render_flights.lead_or_wait(key);
  auto* lead = std::get_if<RenderFlights::Lead>(&joined);
  // Without the lead, another caller has handled this key and there is nothing left to do. The
  // lead looks again because an earlier flight may have stored the image between the first check
  // and this one.
  if (!lead || cached()) return;
  auto docs = state.documents.read();
  if (docs.poisoned()) return;
  auto it = docs->find(key.doc_id);
  // Pages count from 0: in a document of 10 pages, 9 is the last accepted and 10 is skipped.
  if (it == docs->end() || key.page < 0 || key.page >= it->second->page_count()) return;
  auto rendered = render(*it->second);
  // The flight ends with a null body and the message; nothing is cached, so a later request can
  // try again.
  if (!rendered) return lead->finish(RenderOutcome{nullptr, rendered.error().message()});
  // Inserted under the documents lock, as the page-image handler does: a document replaced
  // meanwhile drops the id's images after this one is in, never before.
  auto body = std::make_shared<const Bytes>(std::move(*rendered));
  {
    auto cache = images.lock();
    // The cache shares `body` with the outcome below, so the pixels are not copied. If the cache
    // is poisoned, the flight still ends with the rendered image.
    if (!cache.poisoned()) cache->put(key, body);
  }
  // Finished only after the insert, so a caller who takes the next lead for this key can find the
  // image in its second check.
  lead->finish(RenderOutcome{std::move(body), {}});
}

}  // namespace

void prefetch_pages(AppState& state, const std::string& id, const std::vector<int32_t>& pages, float zoom) {
  // Pages are rendered one after another on the calling thread, and warm_image takes the documents
  // lock anew for each, which lets a writer in between pages.
  for (int32_t page : pages) {
    warm_image(state, state.rgba_cache, CacheKey{id, page, rgba_page_variant(zoom)},
               [&](MuPdfDoc& doc) -> AppResult<Bytes> {
                 auto rendered = doc.render_page_rgba_body(page, zoom);
                 // The error is wrapped again because the render's result type differs from
                 // AppResult<Bytes>. The lambda names its return type since its two returns have
                 // different types.
                 if (!rendered) return unexpected(rendered.error());
                 return std::move(rendered->body);
               });
  }
}

void prefetch_thumbnails(AppState& state, const std::string& id, const std::vector<int32_t>& pages, float zoom) {
  for (int32_t page : pages) {
    warm_image(state, state.page_cache, CacheKey{id, page, png_page_variant(zoom)},
               [&](MuPdfDoc& doc) { return doc.render_page_to_buffer(page, zoom); });
  }
}

void drop_all_cached_images(AppState& state, const std::string& id) {
  drop_cached_images(state.page_cache, id);
  drop_cached_images(state.rgba_cache, id);
}

void drop_cached_images(Guarded<ImageCache>& images, const std::string& id) {
  auto cache = images.lock();
  if (cache.poisoned()) return;
  // Keys are collected first so that no entry is removed while the keys are being walked. One lock
  // covers both passes, so no entry for the id can be added between them.
  std::vector<CacheKey> doomed;
  for (const auto& key : cache->keys())
    if (key.doc_id == id) doomed.push_back(key);
  for (const auto& key : doomed) cache->remove(key);
}

void invalidate_pdf_cache(AppState& state, const std::string& id) {
  drop_cached_images(state.rgba_cache, id);
  std::printf("[HotReload] Cleared RGBA cache for document: %s\n", id.c_str());
  // Flushed so the line appears at once even when stdout is a buffered pipe.
  std::fflush(stdout);
}

CommandResult cmd_get_page_dimensions(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto page = args.i32("pageIdx");
  // One check covers both reads above; the values are used only once it has passed.
  if (args.failed()) return Json();
  auto bounds = get_page_dimensions(env.state, id, page);
  if (!bounds) return app_error(bounds.error());
  return page_box_json(*bounds);
}

CommandResult cmd_get_page_image_bytes(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto page = args.i32("pageNumber");
  auto zoom = args.f32("zoom");
  if (args.failed()) return Json();
  return to_command_result(get_page_image_bytes(env.state, id, page, zoom));
}

namespace {

// The arguments of both prefetch commands: "id", "pages", "zoom".
template <class Prefetch>
CommandResult prefetch_command(ArgReader& args, CommandEnv& env, Prefetch prefetch) {
  auto id = args.text("id");
  auto pages = args.i32_array("pages");
  auto zoom = args.f32("zoom");
  if (args.failed()) return Json();
  // Runs to completion before the command answers. The prefetch returns nothing, so the answer is
  // the same whether or not some pages could be rendered.
  prefetch(env.state, id, pages, zoom);
  return Json();
}

}  // namespace

CommandResult cmd_prefetch_pages(ArgReader& args, CommandEnv& env) { return prefetch_command(args, env, prefetch_pages); }

CommandResult cmd_prefetch_thumbnails(ArgReader& args, CommandEnv& env) {
  return prefetch_command(args, env, prefetch_thumbnails);
}

CommandResult cmd_invalidate_pdf_cache(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  if (args.failed()) return Json();
  invalidate_pdf_cache(env.state, id);
  return Json();
}

// Whether the Tesseract layer can initialise (MuPDF's own answer is always yes).
CommandResult cmd_has_ocr_support(ArgReader&, CommandEnv&) { return Json(mupdf_has_ocr_support() == 1 && ocr_available()); }

}  // namespace kv
