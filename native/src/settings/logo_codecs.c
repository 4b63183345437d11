/*
 * Turns PNG and JPEG bytes held in memory into tightly packed pixel rows, and such rows back into
 * PNG bytes. Each entry point hooks its own error callback into the library, marks a return point
 * with setjmp, and then runs the library calls in their required order. A fatal error copies its
 * text into the caller's buffer and jumps to that point, where the buffers and library state are
 * released and 0 is returned. On success the malloc'd result passes to the caller. Limits on
 * trailing PNG data and on JPEG scans bound the work a small file can cause.
 */
#include "settings/logo_codecs.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <png.h>

/* A null or zero-sized buffer means the caller wants no message. snprintf cuts a long text to fit
   and still terminates it. */
static void set_error(char *error, size_t error_size, const char *prefix, const char *text) {
  if (error && error_size) snprintf(error, error_size, "%s%s", prefix, text ? text : "decoding failed");
}

/* ---- PNG ---- */

typedef struct png_errors {
  char *error;
  size_t error_size;
} png_errors;

/* Read cursor over the caller's bytes. `at` never passes `size`, nor `end_of_pixels` once that is
   set, so the subtractions in read_png_bytes cannot wrap. */
typedef struct png_source {
  const unsigned char *bytes;
  size_t size, at;
  size_t end_of_pixels; /* once known, where the image data must have ended; 0 before */
} png_source;

/* libpng requires that an error handler does not return. The text is copied out first, then the
   jump lands in the setjmp branch of whichever function created `png`. */
static void on_png_error(png_structp png, png_const_charp text) {
  png_errors *e = png_get_error_ptr(png);
  set_error(e->error, e->error_size, "PNG: ", text);
  png_longjmp(png, 1);
}

/* Replaces libpng's default handler, which would print to stderr; decoding simply goes on after a
   warning. */
static void on_png_warning(png_structp png, png_const_charp text) {
  (void)png;
  (void)text;
}

/* libpng expects exactly n bytes or an error, so a short source ends in png_error instead of a
   partial copy. */
static void read_png_bytes(png_structp png, png_bytep out, png_size_t n) {
  png_source *src = png_get_io_ptr(png);
  if (n > src->size - src->at) png_error(png, "unexpected end of file");
  if (src->end_of_pixels && n > src->end_of_pixels - src->at) png_error(png, "image data runs on past the image");
  memcpy(out, src->bytes + src->at, n);
  src->at += n;
}

/* The caller's `out` is zeroed first and filled only after the last row is read, so a failure
   leaves its `data` null and there is nothing to free. */
int logo_decode_png(const unsigned char *bytes, size_t size, logo_pixels *out, char *error, size_t error_size) {
  png_errors errors = {error, error_size};
  png_source src = {bytes, size, 0, 0};
  memset(out, 0, sizeof *out);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
  if (!png) {
    set_error(error, error_size, "PNG: ", "out of memory");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  /* Both pointers change after setjmp. Without volatile their values would be indeterminate after
     the jump, and the frees below could get stale pointers. */
  unsigned char *volatile data = NULL;
  png_bytep *volatile rows = NULL;
  /* Two failures share this branch: a null `info`, which has no message yet, and a jump from
     on_png_error, which has already written one. */
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) set_error(error, error_size, "PNG: ", "out of memory");
    free(data);
    free(rows);
    png_destroy_read_struct(&png, info ? &info : NULL, NULL);
    return 0;
  }
  png_set_read_fn(png, &src, read_png_bytes);
  png_read_info(png, info);
  /* After the last row libpng inflates whatever compressed data follows, to check it: a 1 x 1
   * image with ten megabytes of it inflates ten gigabytes. Deflate never makes data much larger,
   * so the image's own rows (a filter byte each; Adam7's passes add a few) bound what may follow. */
  const size_t raw_rows = (size_t)png_get_image_height(png, info) * (png_get_rowbytes(png, info) + 1);
  /* `src.at` now stands at the start of the image data. The 15,050 bytes above would allow 15,050
     + 3,762 + 65,536 = 84,348 more bytes before read_png_bytes refuses. */
  src.end_of_pixels = src.at + raw_rows + raw_rows / 4 + (64u << 10);
  int color = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  /* Applies the requested conversions to `info`, so row size, channels and depth must be read
     after it. An 8-bit palette image 10 pixels wide with tRNS goes from 10 to 40 bytes a row. */
  png_read_update_info(png, info);
  uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  data = malloc(row_bytes * height);
  rows = malloc(sizeof(png_bytep) * height);
  if (!data || !rows) png_error(png, "out of memory");
  for (uint32_t y = 0; y < height; y++) rows[y] = data + row_bytes * y;
  png_read_image(png, rows);
  out->width = width;
  out->height = height;
  out->channels = png_get_channels(png, info);
  out->bits = png_get_bit_depth(png, info);
  out->data = data;
  /* Only the row table is freed; the pixel block now belongs to the caller through `out`. */
  free(rows);
  png_destroy_read_struct(&png, &info, NULL);
  return 1;
}

/* Growing output buffer; `size` bytes of `capacity` are in use, and a zeroed sink is a valid empty
   one. */
typedef struct png_sink {
  unsigned char *data;
  size_t size, capacity;
} png_sink;

static void write_png_bytes(png_structp png, png_bytep in, png_size_t n) {
  png_sink *sink = png_get_io_ptr(png);
  if (n > sink->capacity - sink->size) {
    /* Doubles until the chunk fits: with 4,000 of 4,096 bytes used, 500 more bytes raise the
       capacity to 8,192. */
    size_t capacity = sink->capacity ? sink->capacity : 4096;
    while (n > capacity - sink->size) capacity *= 2;
    /* The result goes to a separate variable because a failed realloc leaves the old block alive;
       `sink->data` must still point to it for the cleanup to free. */
    unsigned char *grown = realloc(sink->data, capacity);
    if (!grown) png_error(png, "out of memory");
    sink->data = grown;
    sink->capacity = capacity;
  }
  memcpy(sink->data + sink->size, in, n);
  sink->size += n;
}

static void flush_png(png_structp png) { (void)png; }

int logo_encode_png(const logo_pixels *image, unsigned char **out, size_t *out_size, char *error, size_t error_size) {
  static const int color_types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                    PNG_COLOR_TYPE_RGB_ALPHA};
  *out = NULL;
  *out_size = 0;
  /* Guards the `color_types[channels - 1]` lookup and the `bits / 8` below, which hold only for
     these layouts. */
  if (image->channels < 1 || image->channels > 4 || (image->bits != 8 && image->bits != 16)) {
    set_error(error, error_size, "PNG: ", "unsupported pixel layout");
    return 0;
  }
  png_errors errors = {error, error_size};
  png_sink sink = {0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
  if (!png) {
    set_error(error, error_size, "PNG: ", "out of memory");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) set_error(error, error_size, "PNG: ", "out of memory");
    free(sink.data);
    png_destroy_write_struct(&png, info ? &info : NULL);
    return 0;
  }
  png_set_write_fn(png, &sink, write_png_bytes, flush_png);
  png_set_IHDR(png, info, image->width, image->height, image->bits, color_types[image->channels - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  /* Rows are taken as packed without padding, the layout both decoders produce, and the pixel
     block must hold `height` of them. */
  size_t row_bytes = (size_t)image->width * (size_t)image->channels * (size_t)(image->bits / 8);
  for (uint32_t y = 0; y < image->height; y++) png_write_row(png, image->data + row_bytes * y);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  *out = sink.data;
  *out_size = sink.size;
  return 1;
}

/* ---- JPEG ---- */

typedef struct jpeg_errors {
  /* Must stay the first member: libjpeg hands back only a pointer to `mgr`, and the callbacks cast
     it to the whole struct. */
  struct jpeg_error_mgr mgr;
  jmp_buf jump;
  char *error;
  size_t error_size;
} jpeg_errors;

/* libjpeg's own error_exit ends the process, so this one formats the message and jumps back to the
   decoder instead. */
static void on_jpeg_error(j_common_ptr cinfo) {
  jpeg_errors *e = (jpeg_errors *)cinfo->err;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  set_error(e->error, e->error_size, "JPEG: ", text);
  longjmp(e->jump, 1);
}

/* A progressive JPEG may repeat its scans without end, each one over the whole image: a file of a
 * few megabytes then decodes for an hour (500 scans of an 8000 x 8000 image: 25 s). Real encoders
 * write about ten scans. */
#define JPEG_MAX_SCANS 100

/* libjpeg calls this repeatedly while it absorbs a multi-scan file. Scan 100 still passes, scan
   101 stops decoding. */
static void count_jpeg_scans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  j_decompress_ptr d = (j_decompress_ptr)cinfo;
  if (d->input_scan_number <= JPEG_MAX_SCANS) return;
  jpeg_errors *e = (jpeg_errors *)cinfo->err;
  set_error(e->error, e->error_size, "JPEG: ", "too many progressive scans");
  longjmp(e->jump, 1);
}

/* Warnings (a cut-off file among them) do not stop decoding: the missing rows come out grey. */
static void on_jpeg_message(j_common_ptr cinfo, int level) {
  (void)cinfo;
  (void)level;
}

int logo_decode_jpeg(const unsigned char *bytes, size_t size, logo_pixels *out, char *error, size_t error_size) {
  struct jpeg_decompress_struct cinfo;
  jpeg_errors errors;
  unsigned char *volatile data = NULL;
  unsigned char *volatile cmyk = NULL;
  memset(out, 0, sizeof *out);
  /* jpeg_std_error fills in every callback, so the two replacements have to come after it. */
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  errors.mgr.emit_message = on_jpeg_message;
  errors.error = error;
  errors.error_size = error_size;
  /* Set before the decompressor is created, since any call from there on may jump here. */
  if (setjmp(errors.jump)) {
    free(data);
    free(cmyk);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  struct jpeg_progress_mgr progress = {.progress_monitor = count_jpeg_scans};
  /* Assigned after jpeg_create_decompress because that call clears the struct except for its error
     manager and client data. */
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  int four_channel = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  int channels = cinfo.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
  /* Has to be chosen between reading the header and starting decompression. libjpeg turns YCCK
     into CMYK but neither into RGB, so four-channel files are finished by hand below. */
  cinfo.out_color_space = four_channel ? JCS_CMYK : channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  size_t width = cinfo.output_width, height = cinfo.output_height;
  size_t row_bytes = width * (size_t)channels;
  data = malloc(row_bytes * height);
  if (four_channel) cmyk = malloc(width * 4);
  if (!data || (four_channel && !cmyk)) {
    set_error(error, error_size, "JPEG: ", "out of memory");
    longjmp(errors.jump, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    size_t y = cinfo.output_scanline;
    /* CMYK rows go through a one-row buffer, as four bytes a pixel do not fit the three-byte
       output row; other rows are decoded in place. */
    JSAMPROW row = four_channel ? cmyk : data + row_bytes * y;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (!four_channel) continue;
    /* Adobe writes CMYK inverted: each channel times K gives the colour. */
    unsigned char *rgb = data + row_bytes * y;
    for (size_t x = 0; x < width; x++) {
      unsigned k = cmyk[4 * x + 3];
      /* Adding 127 rounds to the nearest value: C = 200 with K = 128 gives 25,727 / 255 = 100,
         while K = 255 leaves 200 unchanged. */
      for (int c = 0; c < 3; c++) rgb[3 * x + c] = (unsigned char)((cmyk[4 * x + c] * k + 127) / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  free(cmyk);
  out->width = (uint32_t)width;
  out->height = (uint32_t)height;
  out->channels = channels;
  out->bits = 8;
  out->data = data;
  return 1;
}
