// What the OCR module (libkorvanel_ocr.so: Tesseract and Leptonica) gives the core, which loads
// it the first time something is read by OCR.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ocr/ocr_types.h"

namespace kv {

inline constexpr const char* kOcrModuleFile = "libkorvanel_ocr.so";
inline constexpr const char* kOcrModuleEntry = "korvanel_ocr_module_api";
inline constexpr int kOcrModuleAbi = 1;

// Every function is safe to call from any thread and throws nothing but bad_alloc. `tessdata`
// is the language data folder; a thread's engine keeps the folder it first started with.
struct OcrModuleApi {
  int abi;
  // Whether an engine can be initialised (tried once, then remembered).
  bool (*engine_available)(const char* tessdata);
  std::optional<OcrPage> (*recognise_layout)(const char* tessdata, const GrayImage& image,
                                             const PagePlacement& placement, OcrLayout layout);
  std::optional<std::string> (*recognise_scan_text)(const char* tessdata, const GrayImage& image, int dpi);
  std::optional<DecodedImage> (*decode_gray_image)(std::string_view bytes);
};

}  // namespace kv
