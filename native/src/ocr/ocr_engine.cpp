#include "ocr/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "ocr/leptonica_pix.h"

namespace kv {

namespace {

constexpr const char* kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

class Engine {
 public:
  Engine() {
    // Tesseract's OpenMP teams (4 threads per recognition) fight the page-level parallelism.
    // OMP_THREAD_LIMIT is read when libgomp loads, before any code of ours runs, so the limit is
    // set through the API instead: no parallel region is active, every one runs on its caller.
    omp_set_max_active_levels(0);
    const std::string dir = tessdata_dir().string();
    ok_ = api_.Init(dir.c_str(), "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (!ok_) return;
    api_.SetVariable("debug_file", "/dev/null");  // no "Estimating resolution" chatter
    api_.SetVariable("tessedit_do_invert", "0");   // plans are dark on light; the inverted retry doubles the time
  }
  ~Engine() { api_.End(); }
  bool ok() const { return ok_; }
  tesseract::TessBaseAPI& api() { return api_; }

 private:
  tesseract::TessBaseAPI api_;
  bool ok_ = false;
};

Engine* thread_engine() {
  thread_local std::unique_ptr<Engine> engine;
  if (!engine) engine = std::make_unique<Engine>();
  return engine->ok() ? engine.get() : nullptr;
}

struct TessText {
  void operator()(char* p) const { delete[] p; }
};
using TessTextPtr = std::unique_ptr<char[], TessText>;

PixPtr to_pix(const GrayImage& image) {
  PixPtr pix(pixCreate(image.width, image.height, 8));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(data + static_cast<ptrdiff_t>(y) * wpl,
                image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride),
                static_cast<size_t>(image.width));
  pixEndianByteSwap(pix.get());  // bytes in memory order -> Leptonica's big-endian words
  return pix;
}

// Otsu's threshold of the whole image: the grey level that best splits its histogram in two.
int otsu_threshold(const GrayImage& image) {
  uint64_t histogram[256] = {};
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
    for (int32_t x = 0; x < image.width; ++x) ++histogram[row[x]];
  }
  double total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) {
    total += static_cast<double>(histogram[i]);
    sum += static_cast<double>(i) * static_cast<double>(histogram[i]);
  }
  double below = 0, below_sum = 0, best = -1;
  int threshold = 128;
  for (int t = 0; t < 255; ++t) {
    below += static_cast<double>(histogram[t]);
    below_sum += static_cast<double>(t) * static_cast<double>(histogram[t]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double mean_below = below_sum / below, mean_above = (sum - below_sum) / above;
    const double between = below * above * (mean_below - mean_above) * (mean_below - mean_above);
    if (between > best) {
      best = between;
      threshold = t + 1;  // levels below it are ink
    }
  }
  return threshold;
}

// Otsu binarisation, then deskew (the skew searched on 4x reductions: a full-resolution sweep
// costs as much as recognition).
PixPtr prepare_scan(Pix* grey, int threshold) {
  PixPtr bin(pixThresholdToBinary(grey, threshold));
  if (!bin) return nullptr;
  PixPtr straight(pixDeskewGeneral(bin.get(), 4, 0.0f, 0.0f, 4, 0, nullptr, nullptr));
  return straight ? std::move(straight) : std::move(bin);
}

OcrChar blank_between(const OcrChar& before, const OcrChar& after) {
  OcrChar c;
  c.utf8 = " ";
  c.x0 = before.x1;
  c.x1 = after.x0 > before.x1 ? after.x0 : before.x1;
  c.y0 = before.y0 < after.y0 ? before.y0 : after.y0;
  c.y1 = before.y1 > after.y1 ? before.y1 : after.y1;
  return c;
}

OcrPage read_layout(tesseract::TessBaseAPI& api, const PagePlacement& at) {
  OcrPage page;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return page;
  const float inv = 1.0f / at.scale;
  it->Begin();
  do {
    if (it->Empty(tesseract::RIL_SYMBOL)) continue;
    TessTextPtr text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    int l = 0, t = 0, r = 0, b = 0;
    if (!text || !*text.get() || !it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) continue;
    const bool new_block = page.blocks.empty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK);
    if (new_block) page.blocks.emplace_back();
    auto& lines = page.blocks.back().lines;
    const bool new_line = new_block || lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
    if (new_line) lines.emplace_back();
    OcrChar c;
    c.utf8 = text.get();
    c.x0 = at.origin_x + static_cast<float>(l) * inv;
    c.y0 = at.origin_y + static_cast<float>(t) * inv;
    c.x1 = at.origin_x + static_cast<float>(r) * inv;
    c.y1 = at.origin_y + static_cast<float>(b) * inv;
    auto& chars = lines.back().chars;
    if (!new_line && !chars.empty() && it->IsAtBeginningOf(tesseract::RIL_WORD))
      chars.push_back(blank_between(chars.back(), c));
    chars.push_back(std::move(c));
  } while (it->Next(tesseract::RIL_SYMBOL));
  return page;
}

}  // namespace

std::filesystem::path tessdata_dir() {
  // An inherited TESSDATA_PREFIX without the English model would switch OCR off: it counts only
  // when the model is there.
  const char* env = std::getenv("TESSDATA_PREFIX");
  std::error_code ec;
  if (env && *env && std::filesystem::exists(std::filesystem::path(env) / "eng.traineddata", ec)) return env;
  return kDebianTessdata;
}

bool ocr_available() {
  // Tried on a thread of its own, so the caller (often the main thread) keeps no engine.
  static const bool available = [] {
    bool ok = false;
    std::thread([&ok] { ok = Engine().ok(); }).join();
    return ok;
  }();
  return available;
}

std::optional<OcrPage> recognise_layout(const GrayImage& image, const PagePlacement& placement, OcrLayout layout) {
  Engine* engine = thread_engine();
  if (!engine || image.width < 1 || image.height < 1 || !(placement.scale > 0)) return std::nullopt;
  auto& api = engine->api();
  api.SetPageSegMode(layout == OcrLayout::Page ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  api.SetImage(image.pixels.data(), image.width, image.height, 1, image.stride);
  api.SetSourceResolution(static_cast<int>(placement.scale * 72.0f + 0.5f));
  std::optional<OcrPage> out;
  if (api.Recognize(nullptr) == 0) out = read_layout(api, placement);
  api.Clear();
  return out;
}

std::optional<std::string> recognise_scan_text(const GrayImage& image, int dpi) {
  Engine* engine = thread_engine();
  if (!engine || image.width < 1 || image.height < 1) return std::nullopt;
  PixPtr grey = to_pix(image);
  if (!grey) return std::nullopt;
  PixPtr prepared = prepare_scan(grey.get(), otsu_threshold(image));
  auto& api = engine->api();
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(prepared ? prepared.get() : grey.get());
  api.SetSourceResolution(dpi);
  TessTextPtr text(api.GetUTF8Text());
  api.Clear();
  if (!text) return std::nullopt;
  return std::string(text.get());
}

}  // namespace kv
