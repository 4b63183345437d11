/*
 * Resolves a document id to a handle the caller co-owns, and words a failed lookup for commands
 * with plain error texts.
 */
#include "pdf/document_lookup.h"

namespace kv {

AppResult<std::shared_ptr<MuPdfDoc>> shared_document(AppState& state, const std::string& id) {
  auto docs = state.documents.read();
  if (docs.poisoned()) return unexpected(AppError::state_lock());
  auto it = docs->find(id);
  if (it == docs->end()) return unexpected(AppError::document_not_found(id));
  // Copied while the read lock is still held, so a close or replacement right after cannot destroy
  // the document under the caller.
  return it->second;
}

std::string plain_lookup_error(const AppError& e) {
  if (e.kind == AppErrorKind::StateLock) return "poisoned lock: another task failed inside";
  if (e.kind == AppErrorKind::DocumentNotFound) return "Document not found";
  return e.message();
}

}  // namespace kv
