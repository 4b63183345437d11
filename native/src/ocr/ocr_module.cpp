/*
 * Binds the generic module loader to the OCR module's entry symbol, ABI number and failure text,
 * for a given path or the process-wide module.
 */
#include "ocr/ocr_module.h"

namespace kv {

namespace {

constexpr const char* kFailure = "OCR unavailable";

}  // namespace

Expected<ModuleTable<OcrModuleApi>, std::string> open_ocr_module(const std::filesystem::path& path) {
  return open_module_table<OcrModuleApi>(path, kOcrModuleEntry, kOcrModuleAbi, kFailure);
}

Expected<const OcrModuleApi*, std::string> ocr_module() {
  return module_beside_core_once<OcrModuleApi>(kOcrModuleFile, kOcrModuleEntry, kOcrModuleAbi, kFailure);
}

}  // namespace kv
