// Loading the OCR module (Tesseract and Leptonica), which the core does only when something is
// first read by OCR: those libraries and the ones under them (libarchive, libtiff...) would
// otherwise cost every process their loading time before `main`.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"
#include "core/loadable_module.h"
#include "ocr/ocr_module_api.h"

namespace kv {

struct OcrModule {
  LoadedModule library;
  const OcrModuleApi* api = nullptr;  // owned by the library
};

// The module at `path`, checked to be one of this build: "OCR unavailable: <reason>" otherwise.
Expected<OcrModule, std::string> open_ocr_module(const std::filesystem::path& path);

// The process's OCR module beside the core library, opened on the first call (thread-safe; one
// attempt per process, its failure printed once to standard error). The table lives as long as
// the process.
Expected<const OcrModuleApi*, std::string> ocr_module();

}  // namespace kv
