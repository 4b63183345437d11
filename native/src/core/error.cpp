/*
 * Turns an error's kind and detail into display text, and checks strings before they are handed on
 * as C strings.
 */
#include "core/error.h"

namespace kv {

std::string AppError::message() const {
  switch (kind) {
    case AppErrorKind::Pdf: return "PDF operation failed: " + detail;
    case AppErrorKind::FileNotFound: return "File not found: " + detail;
    case AppErrorKind::FileLocked: return "File is locked by another program. Please close it and try again.";
    case AppErrorKind::InvalidPath: return "Invalid path: " + detail;
    case AppErrorKind::StateLock: return "Failed to acquire state lock";
    case AppErrorKind::DocumentNotFound: return "Document not found: " + detail;
    case AppErrorKind::Validation: return "Validation error: " + detail;
    case AppErrorKind::Internal: return "Internal error: " + detail;
  }
  // Reached only if kind holds a value outside the enumerators.
  return "Internal error: unknown error";
}

AppResult<std::string> to_c_string(const std::string& text) {
  auto pos = text.find('\0');
  // A reader of c_str() would stop at the first NUL and take "a\0b" for "a"; the position reported
  // here counts from 0, so 1.
  if (pos != std::string::npos) {
    return unexpected(AppError::invalid_path("nul byte found in provided data at position: " + std::to_string(pos)));
  }
  return text;
}

}  // namespace kv
