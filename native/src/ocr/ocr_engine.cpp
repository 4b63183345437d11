#include "ocr/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace kv {

namespace {

// Tesseract's OpenMP threads fight the page-level parallelism; the limit must be in the
// environment before any pool starts, and library load time is before any.
[[maybe_unused]] const bool kOmpLimited = [] {
  setenv("OMP_THREAD_LIMIT", "1", 0);
  return true;
}();

constexpr const char* kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

class Engine {
 public:
  Engine() {
    const std::string dir = tessdata_dir().string();
    ok_ = api_.Init(dir.c_str(), "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (ok_) api_.SetVariable("debug_file", "/dev/null");  // no "Estimating resolution" chatter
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

struct PixDeleter {
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

struct TessText {
  void operator()(char* p) const { delete[] p; }
};
using TessTextPtr = std::unique_ptr<char[], TessText>;

PixPtr to_pix(const GrayImage& image) {
  PixPtr pix(pixCreate(image.width, image.height, 8));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int32_t y = 0; y < image.height; ++y) {
    l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
    for (int32_t x = 0; x < image.width; ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  return pix;
}

// Otsu over large tiles (one threshold per region of a sheet), then deskew.
PixPtr prepare_scan(Pix* grey) {
  Pix* binary = nullptr;
  if (pixOtsuAdaptiveThreshold(grey, 2000, 2000, 0, 0, 0.0f, nullptr, &binary) != 0 || !binary) return nullptr;
  PixPtr bin(binary);
  PixPtr straight(pixDeskew(bin.get(), 0));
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
  const char* env = std::getenv("TESSDATA_PREFIX");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(kDebianTessdata);
}

bool ocr_available() {
  static const bool available = [] { return thread_engine() != nullptr; }();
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
  PixPtr prepared = prepare_scan(grey.get());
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
