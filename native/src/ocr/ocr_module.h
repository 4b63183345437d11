// Loading the OCR module (Tesseract and Leptonica), which the core does only when something is
// first read by OCR: those libraries and the ones under them (libarchive, libtiff...) would
// otherwise cost every process their loading time before `main`.
#pragma once

#include <filesystem>
#include <string>

#include "core/loadable_module.h"
#include "ocr/ocr_module_api.h"

namespace kv {

// The module at `path`, checked to be one of this build: "OCR unavailable: <reason>" otherwise.
Expected<ModuleTable<OcrModuleApi>, std::string> open_ocr_module(const std::filesystem::path& path);

// The process's OCR module beside the core library, opened on the first call (thread-safe; one
// attempt per process, its failure printed once to standard error).
Expected<const OcrModuleApi*, std::string> ocr_module();

}  // namespace kv
