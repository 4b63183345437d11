// AppError: the error of the native commands; its message text is what the front end receives.
#pragma once

#include <string>

#include "core/expected.h"

namespace kv {

enum class AppErrorKind {
  Pdf,
  FileNotFound,
  FileLocked,
  InvalidPath,
  StateLock,
  DocumentNotFound,
  Validation,
  Internal,
};

struct AppError {
  AppErrorKind kind;
  std::string detail;  // unused by FileLocked and StateLock

  static AppError pdf(std::string d) { return {AppErrorKind::Pdf, std::move(d)}; }
  static AppError file_not_found(std::string d) { return {AppErrorKind::FileNotFound, std::move(d)}; }
  static AppError file_locked() { return {AppErrorKind::FileLocked, {}}; }
  static AppError invalid_path(std::string d) { return {AppErrorKind::InvalidPath, std::move(d)}; }
  static AppError state_lock() { return {AppErrorKind::StateLock, {}}; }
  static AppError document_not_found(std::string d) { return {AppErrorKind::DocumentNotFound, std::move(d)}; }
  static AppError validation(std::string d) { return {AppErrorKind::Validation, std::move(d)}; }
  static AppError internal(std::string d) { return {AppErrorKind::Internal, std::move(d)}; }

  // The display form, e.g. "PDF operation failed: tile too large".
  std::string message() const;
};

template <class T>
using AppResult = Expected<T, AppError>;

// Turns a text into a C string: a NUL byte inside it is an InvalidPath error naming its position.
AppResult<std::string> to_c_string(const std::string& text);

}  // namespace kv
