// The OCR layer: Tesseract 5 with the "eng" model, one engine per thread (initialisation costs
// 0.1-0.3 s, so each thread keeps its engine for its life). Tesseract lives in the OCR module,
// loaded the first time a function here needs it; when it cannot be loaded, OCR is unavailable
// and the reason is printed once to standard error. Language data comes from the folder the
// start-up step names (the bundled one), else from TESSDATA_PREFIX, else from Debian's own folder;
// it is handed to Tesseract directly, never through the environment. Nothing here throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ocr/ocr_types.h"

namespace kv {

// Names the bundled language data folder; it counts while it holds the English model. Safe on
// any thread: the environment is not touched (setenv would race with getenv on other threads).
void use_bundled_tessdata(const std::filesystem::path& dir);

// The folder handed to Tesseract.
std::filesystem::path tessdata_dir();

// Whether an engine can be initialised (tried once per process on a short-lived thread, then
// remembered).
bool ocr_available();

// Recognises the image with this thread's engine, turned by quarter turns until its text reads
// the right way up; a whole page is first prepared as recognise_scan_text prepares it (Otsu
// binarisation, deskew). Boxes are mapped back to page space through the turn, the deskew and the
// placement. Nothing when no engine can be initialised or recognition fails.
std::optional<OcrPage> recognise_layout(const GrayImage& image, const PagePlacement& placement, OcrLayout layout);

// The plain text of a scanned page after Leptonica's preparation (Otsu binarisation, deskew),
// read the right way up like recognise_layout: lines end with "\n". Nothing when no engine can
// be initialised or recognition fails.
std::optional<std::string> recognise_scan_text(const GrayImage& image, int dpi);

}  // namespace kv
