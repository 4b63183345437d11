/* Limits on MuPDF's work on one page: a page can be built to take for ever (forms that draw each
 * other twice a level, thirty levels deep; a tiling pattern of a billion tiles) or all the memory
 * there is (a million nested q operators), and MuPDF would run it to the end on the thread that
 * asked. One watch thread sets a cookie's abort flag once its deadline passes; MuPDF looks at the
 * flag between operators and display-list entries. Memory: the thread's allocations are refused
 * past the limit, and so are images that would decode past it (JBIG2 and CCITT images of billions
 * of pixels take minutes to decode; JPEG 2000 ones are kept out by jpx_header_limit.c); the work
 * then counts as cut short, as MuPDF fails a page whose image does not load. */
#define _GNU_SOURCE

#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <string.h>
#include <time.h>

#include "pdf/mupdf_bridge_internal.h"

#define DEFAULT_WORK_LIMIT_MS 15000
#define DEFAULT_WORK_LIMIT_BYTES ((int64_t)2 << 30)

static pthread_mutex_t watch_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t watch_wake;
static pthread_once_t watch_once = PTHREAD_ONCE_INIT;
static int watch_running;
static bridge_deadline *armed_first; /* guarded by watch_lock */
static atomic_int work_limit_ms;     /* 0: DEFAULT_WORK_LIMIT_MS */
static atomic_llong work_limit_bytes; /* 0: DEFAULT_WORK_LIMIT_BYTES */

static int64_t monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static void *watch(void *unused) {
  (void)unused;
  pthread_mutex_lock(&watch_lock);
  for (;;) {
    const int64_t now = monotonic_ns();
    int64_t next = 0;
    for (bridge_deadline *d = armed_first; d; d = d->next) {
      if (d->due_ns <= now) d->cookie.abort = 1;
      else if (!next || d->due_ns < next) next = d->due_ns;
    }
    if (!next) {
      pthread_cond_wait(&watch_wake, &watch_lock);
      continue;
    }
    struct timespec until = {(time_t)(next / 1000000000), (long)(next % 1000000000)};
    pthread_cond_timedwait(&watch_wake, &watch_lock, &until);
  }
  return NULL;
}

static void start_watch(void) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&watch_wake, &attr);
  pthread_condattr_destroy(&attr);
  pthread_attr_t thread_attr;
  pthread_attr_init(&thread_attr);
  pthread_attr_setdetachstate(&thread_attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&thread_attr, 64 * 1024);
  pthread_t thread;
  watch_running = pthread_create(&thread, &thread_attr, watch, NULL) == 0;
  pthread_attr_destroy(&thread_attr);
}

void bridge_deadline_start(bridge_deadline *d) {
  memset(d, 0, sizeof *d);
  bridge_limit_thread_heap(bridge_work_memory_limit());
  pthread_once(&watch_once, start_watch);
  /* Without the watch thread the work runs unlimited, as MuPDF alone would. */
  if (!watch_running) return;
  const int limit = atomic_load(&work_limit_ms);
  d->due_ns = monotonic_ns() + (int64_t)(limit > 0 ? limit : DEFAULT_WORK_LIMIT_MS) * 1000000;
  pthread_mutex_lock(&watch_lock);
  d->next = armed_first;
  if (armed_first) armed_first->prev = d;
  armed_first = d;
  d->armed = 1;
  pthread_cond_signal(&watch_wake);
  pthread_mutex_unlock(&watch_lock);
}

int bridge_deadline_stop(bridge_deadline *d) {
  if (bridge_thread_heap_refused()) d->cookie.abort = 1;
  bridge_limit_thread_heap(0);
  if (d->armed) {
    pthread_mutex_lock(&watch_lock);
    if (d->prev) d->prev->next = d->next;
    else armed_first = d->next;
    if (d->next) d->next->prev = d->prev;
    d->armed = 0;
    pthread_mutex_unlock(&watch_lock);
  }
  return d->cookie.abort != 0;
}

int64_t bridge_work_memory_limit(void) {
  const long long bytes = atomic_load(&work_limit_bytes);
  return bytes > 0 ? bytes : DEFAULT_WORK_LIMIT_BYTES;
}

/* ---- images ---- */

/* The bytes decoding `image` takes, at least: MuPDF unpacks every sample to a byte, and scales
 * JPEG and CCITT images down by up to 8 a side while it decodes them (a 60000 x 60000 fax page
 * draws small in 12 MB). */
static int64_t decoded_bytes(fz_context *fz, fz_image *image) {
  if (!image) return 0;
  int64_t bytes = (int64_t)image->w * image->h * (image->n > 0 ? image->n : 1);
  fz_compressed_buffer *compressed = fz_compressed_image_buffer(fz, image);
  if (compressed && (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FAX)) bytes /= 64;
  return bytes + decoded_bytes(fz, image->mask);
}

/* Throws, with the work marked cut short, for an image past the memory limit. */
static void check_image(fz_context *fz, fz_image *image) {
  if (decoded_bytes(fz, image) <= bridge_work_memory_limit()) return;
  bridge_refuse_thread_work();
  fz_throw(fz, FZ_ERROR_GENERIC, "image of %d x %d pixels is too large to decode", image->w, image->h);
}

/* The draw device's own functions: every draw device has the same ones, kept from the first made
 * (pthread_once orders that before any wrapper calls them). */
static void (*draw_fill_image)(fz_context *, fz_device *, fz_image *, fz_matrix, float, fz_color_params);
static void (*draw_fill_image_mask)(fz_context *, fz_device *, fz_image *, fz_matrix, fz_colorspace *,
                                    const float *, float, fz_color_params);
static void (*draw_clip_image_mask)(fz_context *, fz_device *, fz_image *, fz_matrix, fz_rect);

static void limited_fill_image(fz_context *fz, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha,
                               fz_color_params params) {
  check_image(fz, image);
  draw_fill_image(fz, dev, image, ctm, alpha, params);
}

static void limited_fill_image_mask(fz_context *fz, fz_device *dev, fz_image *image, fz_matrix ctm,
                                    fz_colorspace *space, const float *color, float alpha, fz_color_params params) {
  check_image(fz, image);
  draw_fill_image_mask(fz, dev, image, ctm, space, color, alpha, params);
}

static void limited_clip_image_mask(fz_context *fz, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor) {
  check_image(fz, image);
  draw_clip_image_mask(fz, dev, image, ctm, scissor);
}

/* ---- tiling patterns ---- */

/* The draw device paints a pattern's cells one by one without looking at the cookie: a cell of
 * 1e-5 pt over a page is 10^15 of them. A 2 pt hatch over the largest sheet drawn whole is 52
 * million (about 3 s), and sheets are drawn whole at every zoom the view fits them at. */
#define MAX_PATTERN_CELLS ((double)(1 << 26))

static int (*draw_begin_tile)(fz_context *, fz_device *, fz_rect, fz_rect, float, float, fz_matrix, int);
/* The pixels of the draw device the thread is drawing with: a bridge call makes and uses one. */
static _Thread_local fz_rect drawn_pixels;

/* area, xstep and ystep are in pattern space, as the draw device steps through them; only the
 * cells over the pixels count. */
static int limited_begin_tile(fz_context *fz, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                              fz_matrix ctm, int id) {
  const fz_matrix to_pattern = fz_invert_matrix(ctm);
  const fz_rect visible = fz_transform_rect(drawn_pixels, to_pattern);
  if (isfinite(visible.x0) && isfinite(visible.y0) && isfinite(visible.x1) && isfinite(visible.y1))
    area = fz_intersect_rect(area, visible);
  if (xstep != 0 && ystep != 0 && !fz_is_empty_rect(area)) {
    const double across = ceil(area.x1 / xstep) - floor(area.x0 / xstep);
    const double down = ceil(area.y1 / ystep) - floor(area.y0 / ystep);
    if (!(fabs(across) * fabs(down) <= MAX_PATTERN_CELLS)) {
      bridge_refuse_thread_work();
      fz_throw(fz, FZ_ERROR_GENERIC, "pattern of too many cells");
    }
  }
  return draw_begin_tile(fz, dev, area, view, xstep, ystep, ctm, id);
}

static pthread_once_t draw_functions_once = PTHREAD_ONCE_INIT;
static _Thread_local fz_device *first_draw_device;

static void keep_draw_functions(void) {
  draw_fill_image = first_draw_device->fill_image;
  draw_fill_image_mask = first_draw_device->fill_image_mask;
  draw_clip_image_mask = first_draw_device->clip_image_mask;
  draw_begin_tile = first_draw_device->begin_tile;
}

fz_device *bridge_new_draw_device(fz_context *fz, fz_matrix ctm, fz_pixmap *pix) {
  fz_device *dev = fz_new_draw_device(fz, ctm, pix);
  drawn_pixels = fz_rect_from_irect(fz_pixmap_bbox(fz, pix));
  first_draw_device = dev;
  pthread_once(&draw_functions_once, keep_draw_functions);
  if (dev->fill_image) dev->fill_image = limited_fill_image;
  if (dev->fill_image_mask) dev->fill_image_mask = limited_fill_image_mask;
  if (dev->clip_image_mask) dev->clip_image_mask = limited_clip_image_mask;
  if (dev->begin_tile) dev->begin_tile = limited_begin_tile;
  return dev;
}

void mupdf_set_work_limits(int32_t ms, int64_t bytes) {
  atomic_store(&work_limit_ms, ms > 0 ? ms : 0);
  atomic_store(&work_limit_bytes, bytes > 0 ? bytes : 0);
}

/* MuPDF's own error stands unless the limits cut the work short: then it is what they caused. */
#define RUN_TIMED(fz, run)                                                                     \
  do {                                                                                         \
    bridge_deadline limit;                                                                     \
    int cut = 0;                                                                               \
    fz_var(cut);                                                                               \
    bridge_deadline_start(&limit);                                                             \
    fz_try(fz) run;                                                                            \
    fz_always(fz) cut = bridge_deadline_stop(&limit);                                          \
    fz_catch(fz) {                                                                             \
      if (!cut) fz_rethrow(fz);                                                                \
    }                                                                                          \
    if (cut) fz_throw(fz, FZ_ERROR_ABORT, "page took too long or too much memory to draw");  \
  } while (0)

void bridge_run_page_timed(fz_context *fz, fz_page *page, fz_device *dev, fz_matrix ctm) {
  RUN_TIMED(fz, fz_run_page(fz, page, dev, ctm, &limit.cookie));
}

void bridge_run_page_closing(fz_context *fz, fz_page *page, fz_device *dev) {
  fz_try(fz) {
    bridge_run_page_timed(fz, page, dev, fz_identity);
    fz_close_device(fz, dev);
  }
  fz_always(fz) fz_drop_device(fz, dev);
  fz_catch(fz) fz_rethrow(fz);
}

void bridge_run_list_timed(fz_context *fz, fz_display_list *list, fz_device *dev, fz_matrix ctm, fz_rect scissor) {
  RUN_TIMED(fz, fz_run_display_list(fz, list, dev, ctm, scissor, &limit.cookie));
}
