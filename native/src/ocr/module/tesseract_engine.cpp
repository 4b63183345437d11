// The OCR module's recognition: one Tesseract engine per thread, kept for the thread's life.
#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/otsu.h"
#include "ocr/module/leptonica_decode.h"
#include "ocr/module/leptonica_pix.h"
#include "ocr/module/region_reads.h"
#include "ocr/ocr_module_api.h"

namespace kv {

namespace {

class Engine {
 public:
  explicit Engine(const char* tessdata) {
    // Tesseract's OpenMP teams (4 threads per recognition) fight the page-level parallelism.
    // OMP_THREAD_LIMIT is read when libgomp loads, before any code of ours runs, so the limit is
    // set through the API instead: no parallel region is active, every one runs on its caller.
    omp_set_max_active_levels(0);
    ok_ = api_.Init(tessdata, "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (!ok_) return;
    api_.SetVariable("debug_file", "/dev/null");  // no "Estimating resolution" chatter
    api_.SetVariable("tessedit_do_invert", "0");   // plans are dark on light; the inverted retry doubles the time
    // Text on its side is found by reading the image turned (recognise_upright): Tesseract's own
    // reading of vertical lines places one direction's characters at the image's left edge.
    api_.SetVariable("textord_tabfind_vertical_text", "0");
  }
  ~Engine() { api_.End(); }
  bool ok() const { return ok_; }
  tesseract::TessBaseAPI& api() { return api_; }

 private:
  tesseract::TessBaseAPI api_;
  bool ok_ = false;
};

Engine* thread_engine(const char* tessdata) {
  thread_local std::unique_ptr<Engine> engine;
  if (!engine) engine = std::make_unique<Engine>(tessdata);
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
  const std::optional<int> split = otsu_split(histogram);
  return split ? *split + 1 : 128;  // levels below the threshold are ink
}

// A scan after its preparation: `pix` is the image turned `degrees` clockwise about its centre
// (Leptonica's convention), with the size of the image it was made from.
struct PreparedScan {
  PixPtr pix;
  float degrees = 0;
};

// Otsu binarisation of the whole image, then deskew (the skew searched on 4x reductions: a
// full-resolution sweep costs as much as recognition).
PreparedScan prepare_scan(const GrayImage& image, Pix* grey) {
  PixPtr bin(pixThresholdToBinary(grey, otsu_threshold(image)));
  if (!bin) return {};
  float degrees = 0;
  PixPtr straight(pixDeskewGeneral(bin.get(), 4, 0.0f, 0.0f, 4, 0, &degrees, nullptr));
  // A skew too small or too uncertain to act on comes back as the very same image.
  if (!straight || straight.get() == bin.get()) return {std::move(bin), 0.0f};
  return {std::move(straight), degrees};
}

// A pixel box of the image Tesseract read.
struct PixelBox {
  int l = 0, t = 0, r = 0, b = 0;
};

// How the image Tesseract read was turned from the rendered one: `quads` clockwise quarter turns
// of an image `width` x `height` (the rendered image's size).
struct Turn {
  int quads = 0;
  int width = 0;
  int height = 0;

  // The box in the rendered image of a box in the turned one.
  PixelBox back(const PixelBox& p) const {
    switch (quads) {
      case 1: return {p.t, height - p.r, p.b, height - p.l};
      case 2: return {width - p.r, height - p.b, width - p.l, height - p.t};
      case 3: return {width - p.b, p.l, width - p.t, p.r};
      default: return p;
    }
  }
};

// From a box of the image Tesseract read back to page space: undo the turn, then the deskew (a
// box of the straightened image covers a slightly tilted one of the rendered image: its bounding
// box), then the rendering's placement.
struct ReadToPage {
  Turn turn;
  float degrees = 0;  // the deskew, see PreparedScan
  PagePlacement at;

  OcrChar place(std::string utf8, const PixelBox& read) const {
    const PixelBox p = turn.back(read);
    float l = static_cast<float>(p.l), t = static_cast<float>(p.t), r = static_cast<float>(p.r),
          b = static_cast<float>(p.b);
    if (degrees != 0) {
      // Leptonica turns about (w / 2, h / 2), clockwise on the image for a positive angle.
      const double a = -static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
      const double c = std::cos(a), s = std::sin(a), cx = turn.width / 2, cy = turn.height / 2;
      float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
      for (const double x : {static_cast<double>(p.l), static_cast<double>(p.r)})
        for (const double y : {static_cast<double>(p.t), static_cast<double>(p.b)}) {
          const float ux = static_cast<float>(cx + (x - cx) * c - (y - cy) * s);
          const float uy = static_cast<float>(cy + (x - cx) * s + (y - cy) * c);
          x0 = std::min(x0, ux), x1 = std::max(x1, ux), y0 = std::min(y0, uy), y1 = std::max(y1, uy);
        }
      l = x0, t = y0, r = x1, b = y1;
    }
    const float inv = 1.0f / at.scale;
    OcrChar out;
    out.utf8 = std::move(utf8);
    out.x0 = at.origin_x + l * inv;
    out.y0 = at.origin_y + t * inv;
    out.x1 = at.origin_x + r * inv;
    out.y1 = at.origin_y + b * inv;
    return out;
  }
};

// The blank between two words of a line, in the turned image (where the line runs left to right).
PixelBox blank_between(const PixelBox& before, const PixelBox& after) {
  return {before.r, std::min(before.t, after.t), std::max(after.l, before.r), std::max(before.b, after.b)};
}

// Layout analysis reports empty lines as blank symbols; the blanks between words are added below.
bool blank(const char* text) {
  for (; *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

OcrPage read_layout(tesseract::TessBaseAPI& api, const ReadToPage& to_page) {
  OcrPage page;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return page;
  PixelBox last;
  it->Begin();
  do {
    if (it->Empty(tesseract::RIL_SYMBOL)) continue;
    TessTextPtr text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    PixelBox box;
    if (!text || blank(text.get())) continue;
    if (!it->BoundingBox(tesseract::RIL_SYMBOL, &box.l, &box.t, &box.r, &box.b)) continue;
    const bool new_block = page.blocks.empty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK);
    if (new_block) page.blocks.emplace_back();
    auto& lines = page.blocks.back().lines;
    const bool new_line = new_block || lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
    if (new_line) lines.emplace_back();
    auto& chars = lines.back().chars;
    if (!new_line && !chars.empty() && it->IsAtBeginningOf(tesseract::RIL_WORD))
      chars.push_back(to_page.place(" ", blank_between(last, box)));
    chars.push_back(to_page.place(text.get(), box));
    last = box;
  } while (it->Next(tesseract::RIL_SYMBOL));
  return page;
}

// How well the last recognition read: its letters and digits, and those of them in words read
// with a confidence of 70 or more (Tesseract's 0-100 scale) and placed on the image. Line work and
// text on its side read as short words of low confidence.
struct ReadQuality {
  int symbols = 0;
  int letters = 0;
  int confident = 0;
};

ReadQuality read_quality(tesseract::TessBaseAPI& api, int width, int height) {
  ReadQuality q;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return q;
  it->Begin();
  do {
    if (it->Empty(tesseract::RIL_SYMBOL)) continue;
    TessTextPtr text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    if (!text || blank(text.get())) continue;
    ++q.symbols;
    if (!std::isalnum(static_cast<unsigned char>(text.get()[0]))) continue;
    ++q.letters;
    // Tesseract reads some lines on their side by itself, with the right words but every
    // character's box at the image's far corner: such characters cannot be highlighted.
    PixelBox box;
    const bool placed = it->BoundingBox(tesseract::RIL_SYMBOL, &box.l, &box.t, &box.r, &box.b) && box.r > box.l &&
                        box.b > box.t && box.r < width && box.b < height;
    if (placed && it->Confidence(tesseract::RIL_WORD) >= 70.0f) ++q.confident;
  } while (it->Next(tesseract::RIL_SYMBOL));
  return q;
}

// Recognises `image` turned `quads` clockwise quarter turns and scores the read. False when the
// turn or the recognition fails (the engine is cleared then).
bool recognise_turned(tesseract::TessBaseAPI& api, Pix* image, int quads, int dpi, ReadQuality& quality) {
  PixPtr turned;
  if (quads != 0) {
    turned.reset(pixRotateOrth(image, quads));
    if (!turned) return false;
  }
  Pix* shown = quads != 0 ? turned.get() : image;
  api.SetImage(shown);
  api.SetSourceResolution(dpi);
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return false;
  }
  quality = read_quality(api, pixGetWidth(shown), pixGetHeight(shown));
  return true;
}

constexpr int kTurnOrder[] = {0, 1, 3, 2};

// Whole pages at this resolution or finer choose their turn on a copy at half of it: text small
// enough to be lost there is too small to decide the turn of a sheet, and a read of the copy
// costs a quarter to a half of a full read.
constexpr int kReducedTrialMinDpi = 150;

// A read most of whose letters are confident is the right way up: the other turns of text read
// as a few confident letters at most.
bool mostly_confident(const ReadQuality& q) { return q.confident * 2 > q.letters; }

// The turn whose read of a half-resolution copy holds the most confident text (the earlier in
// `kTurnOrder` on a tie), or the first that reads mostly confident; nullopt when the copy cannot
// be made or no turn reads.
std::optional<int> reduced_trial_turn(tesseract::TessBaseAPI& api, Pix* image, int dpi) {
  // Area averaging keeps thin strokes a subsampled copy drops; a binarised scan becomes grey.
  PixPtr reduced(pixGetDepth(image) == 1 ? pixScaleToGray2(image) : pixScaleAreaMap2(image));
  if (!reduced) return std::nullopt;
  std::optional<int> turn;
  int best = -1;
  for (const int quads : kTurnOrder) {
    ReadQuality q;
    if (!recognise_turned(api, reduced.get(), quads, dpi / 2, q)) continue;
    api.Clear();
    if (q.confident > best) {
      best = q.confident;
      turn = quads;
    }
    if (mostly_confident(q)) break;
  }
  return turn;
}

// Sheets come turned on their side or upside down (a landscape plan on portrait paper, a sheet fed
// the wrong way into the scanner), so the image is read in the orientation where most of its text
// reads with confidence: upright first, kept when most of what it read is confident; otherwise
// the three other quarter turns are tried, and a turn has to read more confident text to win.
// A whole page read finely enough tries the turns on a reduced copy and reads the full page once
// more, in the turn that won there (a drawing reads mostly as low-confidence shapes, and four full reads of a
// large sheet take minutes). `read` is called after the recognition of each orientation that
// leads so far, to keep what it needs of it. `whole_page`: a whole page that reads no symbol
// upright holds no text to turn (line work, a blank sheet), and three more reads would triple its
// time; a small region's text on its side can read as nothing at all, and its reads are cheap.
template <typename Read>
bool recognise_upright(tesseract::TessBaseAPI& api, Pix* image, int dpi, bool whole_page, Read&& read) {
  const int width = static_cast<int>(pixGetWidth(image)), height = static_cast<int>(pixGetHeight(image));
  int best = -1;
  const auto try_turn = [&](int quads) {
    ReadQuality q;
    if (!recognise_turned(api, image, quads, dpi, q)) return q;
    if (q.confident > best) {
      best = q.confident;
      read(api, Turn{quads, width, height});
    }
    api.Clear();
    return q;
  };
  const ReadQuality upright = try_turn(0);
  if ((whole_page && best >= 0 && upright.symbols == 0) || mostly_confident(upright)) return best >= 0;
  if (whole_page && dpi >= kReducedTrialMinDpi) {
    if (const std::optional<int> turn = reduced_trial_turn(api, image, dpi)) {
      if (*turn != 0) try_turn(*turn);
      return best >= 0;
    }
  }
  for (const int quads : kTurnOrder)
    if (quads != 0) try_turn(quads);
  return best >= 0;
}

bool engine_available(const char* tessdata) {
  // Tried on a thread of its own, so the caller (often the main thread) keeps no engine.
  static const bool available = [tessdata] {
    bool ok = false;
    std::thread([&ok, tessdata] { ok = Engine(tessdata).ok(); }).join();
    return ok;
  }();
  return available;
}

std::optional<OcrPage> recognise_layout(const char* tessdata, const GrayImage& image, const PagePlacement& placement,
                                        OcrLayout layout) {
  Engine* engine = thread_engine(tessdata);
  if (!engine || image.width < 1 || image.height < 1 || !(placement.scale > 0)) return std::nullopt;
  PixPtr pix = to_pix(image);
  if (!pix) return std::nullopt;
  // A whole page is prepared as the text index prepares it, so that a search finds the words the
  // index holds (a scan a degree or two off loses lines otherwise); its boxes are turned back.
  PreparedScan prepared;
  if (layout == OcrLayout::Page) prepared = prepare_scan(image, pix.get());
  Pix* read = prepared.pix ? prepared.pix.get() : pix.get();
  auto& api = engine->api();
  const auto read_as = [&](tesseract::PageSegMode mode) {
    api.SetPageSegMode(mode);
    std::optional<OcrPage> out;
    recognise_upright(api, read, static_cast<int>(placement.scale * 72.0f + 0.5f), layout == OcrLayout::Page,
                      [&](tesseract::TessBaseAPI& a, const Turn& turn) {
                        out = read_layout(a, ReadToPage{turn, prepared.degrees, placement});
                      });
    return out;
  };
  if (layout == OcrLayout::Page) return read_as(tesseract::PSM_AUTO);
  // A region is read as one column of lines found by layout analysis, not as one block of text: a
  // title block boxed with its frame read as one block comes back as noise. One column loses a
  // line set much larger than the one above it (the sheet number under "SHEET"), so the region is
  // read once more as sparse text, each piece on its own, for the lines the first read missed.
  std::optional<OcrPage> out = read_as(tesseract::PSM_SINGLE_COLUMN);
  const std::optional<OcrPage> sparse = read_as(tesseract::PSM_SPARSE_TEXT);
  if (!out) return sparse;
  if (sparse) add_missed_lines(*out, *sparse);
  return out;
}

std::optional<std::string> recognise_scan_text(const char* tessdata, const GrayImage& image, int dpi) {
  Engine* engine = thread_engine(tessdata);
  if (!engine || image.width < 1 || image.height < 1) return std::nullopt;
  PixPtr grey = to_pix(image);
  if (!grey) return std::nullopt;
  const PreparedScan prepared = prepare_scan(image, grey.get());
  // Once binarised, the grey copy is not read again: a sheet's is some 30 MB a worker while
  // Tesseract reads, and every OCR worker of an ingestion holds one at once.
  if (prepared.pix) grey.reset();
  auto& api = engine->api();
  api.SetPageSegMode(tesseract::PSM_AUTO);
  std::optional<std::string> out;
  recognise_upright(api, prepared.pix ? prepared.pix.get() : grey.get(), dpi, true, [&](tesseract::TessBaseAPI& a, const Turn&) {
    TessTextPtr text(a.GetUTF8Text());
    if (text) out = std::string(text.get());
  });
  return out;
}

const OcrModuleApi kApi{kOcrModuleAbi, engine_available, recognise_layout, recognise_scan_text, leptonica_decode_gray};

}  // namespace

}  // namespace kv

extern "C" __attribute__((visibility("default"))) const kv::OcrModuleApi* korvanel_ocr_module_api() { return &kv::kApi; }
