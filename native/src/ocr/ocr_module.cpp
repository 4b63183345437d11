#include "ocr/ocr_module.h"

#include <cstdio>

namespace kv {

Expected<OcrModule, std::string> open_ocr_module(const std::filesystem::path& path) {
  auto library = LoadedModule::open(path);
  if (!library) return unexpected("OCR unavailable: " + library.error());
  auto entry = reinterpret_cast<OcrModuleEntry>(library->symbol(kOcrModuleEntry));
  if (!entry) return unexpected("OCR unavailable: " + path.string() + " has no " + kOcrModuleEntry);
  const OcrModuleApi* api = entry();
  if (!api || api->abi != kOcrModuleAbi)
    return unexpected("OCR unavailable: " + path.string() + " is from another build");
  return OcrModule{std::move(*library), api};
}

Expected<const OcrModuleApi*, std::string> ocr_module() {
  static const Expected<OcrModule, std::string> loaded = [] {
    auto m = open_ocr_module(beside_core_library(kOcrModuleFile));
    if (!m) std::fprintf(stderr, "%s\n", m.error().c_str());
    return m;
  }();
  if (!loaded) return unexpected(loaded.error());
  return loaded->api;
}

}  // namespace kv
