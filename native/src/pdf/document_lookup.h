// Finding a registered document: a shared handle taken under the documents read lock, which is
// released at once, so long steps (OCR) never hold the map.
#pragma once

#include <memory>
#include <string>

#include "core/app_state.h"
#include "core/error.h"
#include "pdf/mupdf_doc.h"

namespace kv {

// Errors: StateLock for a poisoned map; DocumentNotFound carrying the id.
AppResult<std::shared_ptr<MuPdfDoc>> shared_document(AppState& state, const std::string& id);

// The plain texts of the commands that do not answer AppError texts: "poisoned lock: another task
// failed inside" and "Document not found" (the id not appended).
std::string plain_lookup_error(const AppError& e);

}  // namespace kv
