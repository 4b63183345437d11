// Shared modules the core loads on first use (the OCR engine, the HTTP client), so that the
// libraries behind them cost nothing at start. A module sits beside the core library, in the
// build tree and in an install folder alike. Nothing here throws but bad_alloc.
#pragma once

#include <cstdio>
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

// A module and the table of functions its entry point hands out (owned by the module). A module
// and the core are built together, so the table may pass C++ types; `Api::abi` tells a module of
// another build apart.
template <class Api>
struct ModuleTable {
  LoadedModule library;
  const Api* api = nullptr;
};

// The module at `path`, its entry point `entry` (a function returning `const Api*`) called and
// its table checked against `abi`; otherwise `failure` + ": " + why.
template <class Api>
Expected<ModuleTable<Api>, std::string> open_module_table(const std::filesystem::path& path, const char* entry,
                                                          int abi, const std::string& failure) {
  auto library = LoadedModule::open(path);
  if (!library) return unexpected(failure + ": " + library.error());
  auto get = reinterpret_cast<const Api* (*)()>(library->symbol(entry));
  if (!get) return unexpected(failure + ": " + path.string() + " has no " + entry);
  const Api* api = get();
  if (!api || api->abi != abi) return unexpected(failure + ": " + path.string() + " is from another build");
  return ModuleTable<Api>{std::move(*library), api};
}

// The module `file_name` beside the core library, opened by the first call for this Api
// (thread-safe; one attempt per process, its failure printed once to standard error). The
// table lives as long as the process.
template <class Api>
Expected<const Api*, std::string> module_beside_core_once(const char* file_name, const char* entry, int abi,
                                                          const char* failure) {
  static const Expected<ModuleTable<Api>, std::string> loaded = [&] {
    auto m = open_module_table<Api>(beside_core_library(file_name), entry, abi, failure);
    if (!m) std::fprintf(stderr, "%s\n", m.error().c_str());
    return m;
  }();
  if (!loaded) return unexpected(loaded.error());
  return loaded->api;
}

}  // namespace kv
