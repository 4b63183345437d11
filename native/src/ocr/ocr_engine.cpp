/*
 * Picks the language data folder and forwards each request through the OCR module's function
 * table, turning a module that failed to load into false or nullopt.
 */
#include "ocr/ocr_engine.h"

#include <cstdlib>
#include <mutex>

#include "ocr/ocr_module.h"

namespace kv {

namespace {

constexpr const char* kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

std::mutex bundled_mutex;
std::filesystem::path bundled_dir;

bool has_english_model(const std::filesystem::path& dir) {
  // With an error_code, exists() reports a filesystem failure as false instead of throwing.
  std::error_code ec;
  return !dir.empty() && std::filesystem::exists(dir / "eng.traineddata", ec);
}

}  // namespace

void use_bundled_tessdata(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> g(bundled_mutex);
  bundled_dir = dir;
}

std::filesystem::path tessdata_dir() {
  {
    // Held over both the check and the copy, so use_bundled_tessdata on another thread cannot
    // change the path in between.
    std::lock_guard<std::mutex> g(bundled_mutex);
    if (has_english_model(bundled_dir)) return bundled_dir;
  }
  // An inherited TESSDATA_PREFIX without the English model would switch OCR off: it counts only
  // when the model is there.
  const char* env = std::getenv("TESSDATA_PREFIX");
  if (env && has_english_model(env)) return env;
  // Returned without looking for the model, so its absence shows only when an engine fails to
  // initialise.
  return kDebianTessdata;
}

bool ocr_available() {
  auto m = ocr_module();
  return m && (*m)->engine_available(tessdata_dir().c_str());
}

std::optional<OcrPage> recognise_layout(const GrayImage& image, const PagePlacement& placement, OcrLayout layout) {
  auto m = ocr_module();
  if (!m) return std::nullopt;
  return (*m)->recognise_layout(tessdata_dir().c_str(), image, placement, layout);
}

std::optional<std::string> recognise_scan_text(const GrayImage& image, int dpi) {
  auto m = ocr_module();
  if (!m) return std::nullopt;
  return (*m)->recognise_scan_text(tessdata_dir().c_str(), image, dpi);
}

}  // namespace kv
