// The document registry's commands: open_file, close_documents.
#pragma once

#include <optional>

#include "commands/dispatcher.h"
#include "pdf/mupdf_doc.h"

namespace kv {

// open_file {"id", "path"}: opens the PDF at its canonical path under the id (replacing an earlier
// document of that id and its watch), watches the file and answers the page count. With
// "withFirstPageBox": true it answers {"page_count", "first_page_box"} instead, the box being
// get_page_dimensions' answer for page 0 of the file just opened (null without a page 0), so
// that the first image can be asked for without another round trip. With "firstImage":
// {"width", "height", "dpr", "accept"} (the page canvas on screen and its first image's Accept
// text) it answers that object with "first_image" too: page 0 drawn at the zoom the canvas
// would ask it at when it is drawn quickly and small enough to travel inside the answer, else
// null (first_image.h).
CommandResult cmd_open_file(ArgReader& args, CommandEnv& env);

struct OpenedFile {
  int32_t page_count = 0;
  // Page 0's bounds, read before the document entered the registry; none when it has no page
  // or the page cannot be loaded.
  std::optional<PageBounds> first_page_box;
};

// The body of open_file once the arguments are read.
AppResult<OpenedFile> open_file(AppState& state, const std::shared_ptr<AppHandle>& app, const std::string& id, const std::string& path);

// Opens `path` again in place of document `id` (a save on disk) and drops the document's cached
// images, PNG and RGBA. True when it replaced the document; false when `id` is closed or now
// names another file. A file that does not open leaves the document as it was (the error).
AppResult<bool> reopen_file(AppState& state, const std::string& id, const std::string& path);

// close_documents {"ids"}: closes the documents of a project the front end has left: each leaves
// the registry with its cached images and its file watch. A command still drawing from one keeps
// its handle until it ends; an image it finishes is not cached. Unknown ids are passed over.
CommandResult cmd_close_documents(ArgReader& args, CommandEnv& env);

// The body of close_documents for one id. Errors: StateLock for a poisoned registry.
AppResult<Unit> close_document(AppState& state, const std::string& id);

}  // namespace kv
