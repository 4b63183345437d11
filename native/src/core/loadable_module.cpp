/*
 * Wraps dlopen handles so that each has one owner, and finds the folder of the library this code
 * is linked into.
 */
#include "core/loadable_module.h"

#include <dlfcn.h>

namespace kv {

LoadedModule::~LoadedModule() {
  if (handle_) dlclose(handle_);
}

LoadedModule& LoadedModule::operator=(LoadedModule&& o) noexcept {
  if (this != &o) {
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

Expected<LoadedModule, std::string> LoadedModule::open(const std::filesystem::path& path) {
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    return unexpected(std::string(why ? why : ("cannot load " + path.string()).c_str()));
  }
  return LoadedModule(handle);
}

void* LoadedModule::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::filesystem::path beside_core_library(const std::string& file_name) {
  Dl_info info{};
  static const int anchor = 0;  // any address inside this library
  // Without a known location the bare name is returned, which dlopen would look for in its usual
  // search path.
  if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return file_name;
  std::error_code ec;
  // Links are resolved, so the folder is that of the real library file.
  std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) self = info.dli_fname;
  return self.parent_path() / file_name;
}

}  // namespace kv
