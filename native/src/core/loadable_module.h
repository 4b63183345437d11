// Shared modules the core loads on first use (the OCR engine, the HTTP client), so that the
// libraries behind them cost nothing at start. A module sits beside the core library, in the
// build tree and in an install folder alike. Nothing here throws but bad_alloc.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/expected.h"

namespace kv {

// One dlopen handle; closing it is the destructor's job. Modules are opened RTLD_NODELETE: their
// code stays mapped after the close, since threads may still hold thread_local objects of theirs.
class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule();
  LoadedModule(LoadedModule&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  LoadedModule& operator=(LoadedModule&& o) noexcept;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The module at `path`, or the loader's reason why not (missing file, not a library of this
  // machine, a library it needs is missing...).
  static Expected<LoadedModule, std::string> open(const std::filesystem::path& path);

  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;

 private:
  explicit LoadedModule(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// `file_name` in the folder of the core library itself.
std::filesystem::path beside_core_library(const std::string& file_name);

}  // namespace kv
