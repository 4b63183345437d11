#include "pdf/doc_state.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "pdf/mupdf_doc.h"
#include "pdf/page_commands.h"
#include "protocol/first_image.h"
#include "watch/file_watcher.h"

namespace kv {

namespace fs = std::filesystem;

AppResult<OpenedFile> open_file(AppState& state, const std::shared_ptr<AppHandle>& app, const std::string& id, const std::string& path) {
  // std::filesystem acts on the part before an embedded NUL: refuse it before any file call.
  if (auto c = to_c_string(path); !c) return unexpected(c.error());
  std::error_code ec;
  auto metadata = fs::status(path, ec);
  if (ec || !fs::exists(metadata)) return unexpected(AppError::file_not_found(path));
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return unexpected(AppError::invalid_path(ec.message()));
  std::string canonical_text = canonical.string();

  auto doc = MuPdfDoc::open(canonical_text);
  if (!doc) {
    std::printf("COMMAND: MuPdfDoc::open FAILED: %s\n", doc.error().message().c_str());
    std::fflush(stdout);
    return unexpected(doc.error());
  }
  OpenedFile opened{(*doc)->page_count(), std::nullopt};
  // From this file, not from the registry: a later open of the same id may replace it there.
  if (opened.page_count > 0)
    if (auto box = (*doc)->get_page_bounds(0)) opened.first_page_box = *box;
  {
    auto docs = state.documents.write();
    if (docs.poisoned()) return unexpected(AppError::state_lock());
    // A replaced document closes here, or when the last command still using it ends. Its file
    // may be another revision now (a plan saved anew, an archive extracted again), so none of
    // the images drawn from it may answer for the new one.
    auto [it, added] = docs->try_emplace(id, nullptr);
    it->second = std::move(*doc);
    if (!added) drop_all_cached_images(state, id);
  }
  setup_file_watcher(state, canonical_text, id, app);
  return opened;
}

AppResult<bool> reopen_file(AppState& state, const std::string& id, const std::string& path) {
  auto doc = MuPdfDoc::open(path);
  if (!doc) return unexpected(doc.error());
  {
    auto docs = state.documents.write();
    if (docs.poisoned()) return unexpected(AppError::state_lock());
    auto it = docs->find(id);
    if (it == docs->end() || it->second->path() != path) return false;
    it->second = std::move(*doc);  // the old document closes once no command uses it
    drop_all_cached_images(state, id);
  }
  return true;
}

AppResult<Unit> close_document(AppState& state, const std::string& id) {
  // The watch goes first, so that no save reopens the document behind the close.
  state.file_watcher->unwatch(id);
  std::shared_ptr<MuPdfDoc> closing;
  {
    auto docs = state.documents.write();
    if (docs.poisoned()) return unexpected(AppError::state_lock());
    auto it = docs->find(id);
    if (it == docs->end()) return Unit{};
    closing = std::move(it->second);
    docs->erase(it);
    // Under the lock, as a replacement does: images are cached only while their document is
    // registered, so none of this one's comes in after these are gone.
    drop_all_cached_images(state, id);
  }
  return Unit{};  // `closing` closes here, outside the lock, unless a command still uses it
}

namespace {

// The first page is what the front end asks for next (its box, then its image): its display
// list is built while the answer travels, so the image request only draws. On the blocking
// pool, so that a project opening many PDFs keeps the command workers free.
void prepare_first_page(AppState& state, const std::string& id) {
  std::shared_ptr<MuPdfDoc> doc;
  {
    auto docs = state.documents.read();
    if (docs.poisoned()) return;
    auto it = docs->find(id);
    if (it == docs->end()) return;
    doc = it->second;
  }
  doc->prepare_page(0);  // a page that fails here fails again, with its message, when asked for
}

// Longest the open waits for its first image before it answers without it.
constexpr std::chrono::milliseconds kFirstImageWait{20};

// What "firstImage" asks for: the canvas on screen and the Accept text of its first image.
struct FirstImageAsk {
  CanvasFit fit;
  std::string accept;
};

// "firstImage": absent or null for none; else {"width", "height", "dpr"} (finite numbers) and
// "accept" (text).
std::optional<FirstImageAsk> read_first_image_ask(ArgReader& args) {
  const char* key = "firstImage";
  auto given = args.get_optional<Json>(key);
  if (!given || given->is_null()) return std::nullopt;
  const Json& v = *given;
  FirstImageAsk ask;
  auto number = [&](const char* name, double& out) {
    auto n = v.find(name);
    if (n == v.end() || !n->is_number() || !std::isfinite(n->get<double>())) return false;
    out = n->get<double>();
    return true;
  };
  auto accept = v.is_object() ? v.find("accept") : v.end();
  if (!v.is_object() || !number("width", ask.fit.width) || !number("height", ask.fit.height) ||
      !number("dpr", ask.fit.dpr) || accept == v.end() || !accept->is_string()) {
    args.fail(key, "expected finite numbers width, height and dpr and the text accept");
    return std::nullopt;
  }
  ask.accept = accept->get<std::string>();
  return ask;
}

}  // namespace

CommandResult cmd_open_file(ArgReader& args, CommandEnv& env) {
  auto id = args.text("id");
  auto path = args.text("path");
  bool with_box = args.get_optional<bool>("withFirstPageBox").value_or(false);
  auto first_image = read_first_image_ask(args);
  if (args.failed()) return Json();
  auto opened = open_file(env.state, env.app, id, path);
  if (!opened) return app_error(opened.error());
  std::optional<float> first_zoom;
  if (first_image && opened->first_page_box) first_zoom = first_image_zoom(*opened->first_page_box, first_image->fit);
  // Drawn here, the first image needs no second round trip; else its page is made ready for it.
  if (opened->page_count > 0 && !first_zoom)
    env.runtime.spawn_blocking([&state = env.state, id] { prepare_first_page(state, id); });
  if (!with_box && !first_image) return Json(opened->page_count);
  Json box = opened->first_page_box ? page_box_json(*opened->first_page_box) : Json(nullptr);
  Json answer{{"page_count", opened->page_count}, {"first_page_box", std::move(box)}};
  if (first_image)
    answer["first_image"] = first_zoom ? first_image_json(env.state, env.runtime, id, *first_zoom, first_image->accept, kFirstImageWait)
                                       : Json(nullptr);
  return answer;
}

CommandResult cmd_close_documents(ArgReader& args, CommandEnv& env) {
  auto ids = args.get<std::vector<std::string>>("ids");
  if (args.failed()) return Json();
  for (const auto& id : ids)
    if (auto closed = close_document(env.state, id); !closed) return app_error(closed.error());
  return Json();
}

}  // namespace kv
