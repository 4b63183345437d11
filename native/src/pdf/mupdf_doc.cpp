#include "pdf/mupdf_doc.h"

#include "core/file_checks.h"
#include "core/path_lock.h"
#include "core/temp_names.h"
#include "pdf/mupdf_bridge_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kv {

namespace {

// Hands what the bridge gave back to it (`Release`) however the use of it ends: a render buffer,
// a kept page list (on whichever thread lets go of it).
template <class T, void (*Release)(T*)>
class BridgeHandle {
 public:
  explicit BridgeHandle(T* p) : p_(p) {}
  ~BridgeHandle() { Release(p_); }
  BridgeHandle(const BridgeHandle&) = delete;
  BridgeHandle& operator=(const BridgeHandle&) = delete;
  T* get() const { return p_; }

 private:
  T* p_;
};

using BridgeBuffer = BridgeHandle<uint8_t, mupdf_free_buffer>;
using KeptList = BridgeHandle<bridge_page_list, mupdf_drop_page_list>;

// What failed, e.g. {"Failed to render page ", 3, " to RGBA"}.
struct Failure {
  const char* prefix;
  int32_t page;
  const char* suffix;
};

// "tile too large" is matched by the page-image protocol; keep it verbatim.
AppError render_error(int status, const Failure& f) {
  if (status == MUPDF_ERR_SIZE) return AppError::pdf("tile too large");
  if (status == MUPDF_ERR_TIME) return AppError::pdf("Page " + std::to_string(f.page) + " took too long or too much memory to draw");
  return AppError::pdf(f.prefix + std::to_string(f.page) + f.suffix + " (error code: " + std::to_string(status) +
                       ")");
}

// Where a kept list is drawn: a vector grown to the pixels, which start `Offset` bytes in (after
// an RgbaBody's header, or at once). Never throws.
template <std::size_t Offset>
uint8_t* vector_sink(void* user, size_t size) {
  try {
    auto* bytes = static_cast<std::vector<uint8_t>*>(user);
    bytes->resize(Offset + size);
    return bytes->data() + Offset;
  } catch (...) {
    return nullptr;
  }
}

// Draws the kept list with `draw(list, width, height, stride, status, sink, vector)`, pixels
// `Offset` bytes into the vector.
template <std::size_t Offset, class Draw>
AppResult<RenderedRgbaBody> draw_kept(const KeptList& list, int status, const Failure& what, Draw draw) {
  if (!list.get()) return unexpected(render_error(status, what));
  RenderedRgbaBody out;
  int32_t width = 0, height = 0, stride = 0;
  if (!draw(list.get(), &width, &height, &stride, &status, vector_sink<Offset>, &out.body))
    return unexpected(render_error(status, what));
  out.width = static_cast<uint32_t>(width);
  out.height = static_cast<uint32_t>(height);
  out.stride = static_cast<uint32_t>(stride);
  if (Offset == kRgbaHeaderSize) write_rgba_header(out.body.data(), out.width, out.height, out.stride);
  return out;
}

AppResult<RgbaPixmap> as_pixmap(AppResult<RenderedRgbaBody> drawn) {
  if (!drawn) return unexpected(std::move(drawn).error());
  return RgbaPixmap{std::move(drawn->body), drawn->width, drawn->height, drawn->stride};
}

Failure page_failure(int32_t page) { return Failure{"Failed to render page ", page, " to RGBA"}; }
Failure tile_failure(int32_t page) { return Failure{"Failed to render tile for page ", page, " to RGBA"}; }

template <class Render>
AppResult<std::vector<uint8_t>> png(Render render, const Failure& what) {
  size_t length = 0;
  int status = MUPDF_OK;
  BridgeBuffer buffer(render(&length, &status));
  if (!buffer.get()) return unexpected(render_error(status, what));
  return std::vector<uint8_t>(buffer.get(), buffer.get() + length);
}

}  // namespace

MuPdfDoc::MuPdfDoc(std::string path, MuPdfInner inner, int32_t page_count, bool owns_context)
    : path_(std::move(path)), inner_(inner), page_count_(page_count), owns_context_(owns_context) {}

AppResult<std::unique_ptr<MuPdfDoc>> MuPdfDoc::open(const std::string& path) {
  bridge_context* ctx = mupdf_new_context();
  if (!ctx) return unexpected(AppError::internal("Failed to create MuPDF context"));
  auto c_path = to_c_string(path);
  if (!c_path) {
    mupdf_drop_context(ctx);
    return unexpected(std::move(c_path).error());
  }
  if (auto why = input_file_problem(path)) {
    mupdf_drop_context(ctx);
    return unexpected(AppError::pdf("Failed to open document: " + *why));
  }
  int status = MUPDF_OK;
  bridge_document* doc = mupdf_open_document(ctx, c_path->c_str(), &status);
  if (!doc) {
    mupdf_drop_context(ctx);
    return unexpected(AppError::pdf("Failed to open document (error code: " + std::to_string(status) + ")"));
  }
  const int32_t count = mupdf_get_page_count(ctx, doc);
  return std::unique_ptr<MuPdfDoc>(new MuPdfDoc(path, MuPdfInner{ctx, doc}, count, true));
}

MuPdfDoc::~MuPdfDoc() {
  auto l = inner_.lock();
  // A poisoned mark only says some task failed while holding the lock; the handles are still ours.
  if (l.poisoned()) std::fputs("MuPdfInner mutex poisoned during drop; attempting cleanup\n", stderr);
  mupdf_drop_page_copier(l->ctx, copier_);
  if (l->doc) mupdf_drop_document(l->ctx, l->doc);
  if (l->ctx && owns_context_) mupdf_drop_context(l->ctx);
  l->doc = nullptr;
  l->ctx = nullptr;
}

AppResult<PageBounds> MuPdfDoc::get_page_bounds(int32_t page) {
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  PageBounds b{};
  if (!mupdf_get_page_bounds(l->ctx, l->doc, page, &b[0], &b[1], &b[2], &b[3]))
    return unexpected(AppError::pdf("Failed to get bounds for page " + std::to_string(page)));
  return b;
}

AppResult<int> MuPdfDoc::get_page_turn(int32_t page) {
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  int turns = 0;
  if (!mupdf_get_page_turn(l->ctx, l->doc, page, &turns))
    return unexpected(AppError::pdf("Failed to get the turn of page " + std::to_string(page)));
  return turns;
}

bool MuPdfDoc::prepare_page(int32_t page) {
  auto l = inner_.lock();
  return !l.poisoned() && mupdf_prepare_page(l->ctx, l->doc, page) == 1;
}

bridge_page_list* MuPdfDoc::keep_page_list(int32_t page, int* status, bool* poisoned) {
  auto l = inner_.lock();
  *poisoned = l.poisoned();
  return *poisoned ? nullptr : mupdf_keep_page_list(l->ctx, l->doc, page, status);
}

// The mutex is held only while the list is looked up or built: drawing it, the long part of a
// large sheet, leaves the document free for the next page. A tile's size is refused before the
// page is touched.
template <std::size_t Offset>
AppResult<RenderedRgbaBody> MuPdfDoc::draw(int32_t page, float zoom, const std::optional<PageBounds>& tile) {
  const Failure what = tile ? tile_failure(page) : page_failure(page);
  if (inner_.is_poisoned()) return unexpected(AppError::state_lock());
  if (tile && !mupdf_tile_size_in_range(zoom, (*tile)[2], (*tile)[3]))
    return unexpected(render_error(MUPDF_ERR_SIZE, what));
  int status = MUPDF_OK;
  bool poisoned = false;
  KeptList list(keep_page_list(page, &status, &poisoned));
  if (poisoned) return unexpected(AppError::state_lock());
  return draw_kept<Offset>(list, status, what,
                           [&](bridge_page_list* p, int32_t* w, int32_t* h, int32_t* s, int* st,
                               mupdf_pixel_sink sink, void* user) {
                             if (!tile) return mupdf_draw_page_list_rgba_into(p, w, h, s, st, zoom, sink, user);
                             const auto& [x, y, tw, th] = *tile;
                             return mupdf_draw_tile_list_rgba_into(p, w, h, s, st, zoom, x, y, tw, th, sink, user);
                           });
}

AppResult<RgbaPixmap> MuPdfDoc::render_page_rgba(int32_t page, float zoom) { return as_pixmap(draw<0>(page, zoom, std::nullopt)); }

AppResult<RgbaPixmap> MuPdfDoc::render_tile_rgba(int32_t page, float zoom, float x, float y, float w, float h) {
  return as_pixmap(draw<0>(page, zoom, PageBounds{x, y, w, h}));
}

AppResult<RenderedRgbaBody> MuPdfDoc::render_page_rgba_body(int32_t page, float zoom) {
  return draw<kRgbaHeaderSize>(page, zoom, std::nullopt);
}

AppResult<RenderedRgbaBody> MuPdfDoc::render_tile_rgba_body(int32_t page, float zoom, float x, float y, float w,
                                                            float h) {
  return draw<kRgbaHeaderSize>(page, zoom, PageBounds{x, y, w, h});
}

AppResult<std::vector<uint8_t>> MuPdfDoc::render_page_to_buffer(int32_t page, float zoom) {
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  return png([&](size_t* n, int* st) { return mupdf_render_page_to_png(l->ctx, l->doc, page, n, st, zoom); },
             Failure{"Failed to render page ", page, ""});
}

AppResult<std::vector<uint8_t>> MuPdfDoc::render_tile_to_buffer(int32_t page, float zoom, float x, float y, float w,
                                                                float h) {
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  return png(
      [&](size_t* n, int* st) { return mupdf_render_tile_to_png(l->ctx, l->doc, page, n, st, zoom, x, y, w, h); },
      Failure{"Failed to render tile for page ", page, ""});
}

}  // namespace kv

// ---- Writing a new PDF ----

namespace kv {

namespace {

std::shared_ptr<bridge_context> share_context(bridge_context* ctx) {
  return std::shared_ptr<bridge_context>(ctx, mupdf_drop_context);
}

// Only a file in use by another program gets the lock message; every other reason (a read-only
// disk, missing permission, a full disk, a missing folder) is named as the system names it.
AppError save_error(int err) {
  if (err == EBUSY || err == ETXTBSY) return AppError::file_locked();
  return AppError::pdf(std::string("Failed to save PDF: ") + std::strerror(err));
}

// MuPDF reports a failed write as text ("cannot fwrite: No space left on device"): the system's
// reason inside it is what the user reads; the rest goes to the log only.
AppError mupdf_save_error(const std::string& mupdf_message) {
  std::fprintf(stderr, "[Export] MuPDF could not write the PDF: %s\n", mupdf_message.c_str());
  for (int err : {ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EPERM, EIO, ENOENT, ENAMETOOLONG})
    if (mupdf_message.find(std::strerror(err)) != std::string::npos) return save_error(err);
  return AppError::pdf("Failed to save PDF: the file could not be written");
}

// The mode an existing file at `path` has, else rw-r--r--.
mode_t output_mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

}  // namespace

AppResult<std::unique_ptr<MuPdfDoc>> MuPdfDoc::create_new() {
  bridge_context* raw = mupdf_new_context();
  if (!raw) return unexpected(AppError::internal("Failed context"));
  auto ctx = share_context(raw);
  int status = MUPDF_OK;
  bridge_document* doc = mupdf_create_pdf(raw, &status);
  if (!doc) return unexpected(AppError::pdf("Failed to create PDF (ec: " + std::to_string(status) + ")"));
  std::unique_ptr<MuPdfDoc> out(new MuPdfDoc("", MuPdfInner{raw, doc}, 0, false));
  out->shared_context_ = std::move(ctx);
  out->spool_doc_ = doc;
  return out;
}

std::optional<SpooledData> MuPdfDoc::spool_data(const std::vector<uint8_t>& data) {
  if (!spool_doc_ || data.empty()) return std::nullopt;
  const int64_t at = mupdf_spool_data(spool_doc_, data.data(), data.size());
  if (at < 0) return std::nullopt;
  return SpooledData{at, data.size()};
}

AppResult<std::unique_ptr<MuPdfDoc>> MuPdfDoc::open_sibling(const std::string& path) {
  auto c_path = to_c_string(path);
  if (!c_path) return unexpected(std::move(c_path).error());
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  if (!shared_context_) {
    // A handle that owned its context alone now shares it.
    shared_context_ = share_context(l->ctx);
    owns_context_ = false;
  }
  if (auto why = input_file_problem(path)) return unexpected(AppError::pdf("Failed to open sibling doc: " + *why));
  int status = MUPDF_OK;
  bridge_document* doc = mupdf_open_document(l->ctx, c_path->c_str(), &status);
  if (!doc) return unexpected(AppError::pdf("Failed to open sibling doc (ec: " + std::to_string(status) + ")"));
  const int32_t count = mupdf_get_page_count(l->ctx, doc);
  std::unique_ptr<MuPdfDoc> out(new MuPdfDoc(path, MuPdfInner{l->ctx, doc}, count, false));
  out->shared_context_ = shared_context_;
  return out;
}

AppResult<Unit> MuPdfDoc::copy_page_from(MuPdfDoc& source, int32_t page) {
  auto dst = inner_.lock();
  if (dst.poisoned()) return unexpected(AppError::state_lock());
  auto src = source.inner_.lock();
  if (src.poisoned()) return unexpected(AppError::state_lock());
  int status = MUPDF_OK;
  if (!mupdf_copy_page(dst->ctx, &copier_, dst->doc, src->doc, page, &status))
    return unexpected(AppError::pdf("Failed to copy page (ec: " + std::to_string(status) + ")"));
  page_count_++;
  return Unit{};
}

AppResult<MuPdfOverlay> MuPdfDoc::begin_overlay(int32_t page) {
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  int status = MUPDF_OK;
  bridge_overlay* ov = mupdf_begin_overlay(l->ctx, l->doc, page, &status);
  if (!ov) return unexpected(AppError::pdf("Failed to begin overlay (ec: " + std::to_string(status) + ")"));
  return MuPdfOverlay(l->ctx, ov);
}

AppResult<Unit> MuPdfDoc::save(const std::string& path) {
  auto c_path = to_c_string(path);
  if (!c_path) return unexpected(std::move(c_path).error());
  auto l = inner_.lock();
  if (l.poisoned()) return unexpected(AppError::state_lock());
  PathLock target_lock(path);
  // mkstemp reserves a fresh private name beside the output; MuPDF then writes that file.
  std::string tmp = sibling_temp_prefix(path) + "XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return unexpected(save_error(errno));
  ::close(fd);
  const int status = mupdf_save_document(l->ctx, l->doc, tmp.c_str());
  if (status != MUPDF_OK) {
    ::unlink(tmp.c_str());
    if (status == MUPDF_ERR_SAVE) return unexpected(mupdf_save_error(mupdf_last_save_error(l->ctx)));
    return unexpected(AppError::pdf("Failed to save PDF (code: " + std::to_string(status) + ")"));
  }
  if (::chmod(tmp.c_str(), output_mode(path)) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return unexpected(save_error(err));
  }
  return Unit{};
}

}  // namespace kv
