/* window_shot: the pixels of one X window as a PNG, for real-window tests that must look at a
 * window the WebDriver session does not control (a page viewer window).
 *   window_shot <window id> <out.png>
 * Prints "<width> <height> <distinct colours> <share of white> <share of #e5e5e5>" on success (shares
 * in percent: the page and the canvas behind it in the light theme). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* Stores the low 32 bits with the highest byte first, as PNG requires: 600 becomes 00 00 02 58. */
static void put32(unsigned char *p, unsigned long v) {
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

/* Writes one PNG chunk: length, type, data, CRC. The CRC covers type and data but not the length. */
static int chunk(FILE *f, const char *type, const unsigned char *data, unsigned long n) {
  unsigned char head[8];
  put32(head, n);
  memcpy(head + 4, type, 4);
  unsigned long crc = crc32(0, (const Bytef *)type, 4);
  /* An empty chunk must skip this call: given a null buffer, crc32 returns its start value and the
     CRC of the type would be lost. */
  if (n) crc = crc32(crc, data, (uInt)n);
  unsigned char tail[4];
  put32(tail, crc);
  return fwrite(head, 1, 8, f) == 8 && (n == 0 || fwrite(data, 1, n, f) == n) && fwrite(tail, 1, 4, f) == 4;
}

static int write_png(const char *path, const unsigned char *rgb, int w, int h) {
  /* Each row takes one filter byte plus three bytes per pixel, so a 2 x 2 image needs 2 * 7 = 14
     bytes. */
  unsigned long raw_n = (unsigned long)h * (w * 3 + 1);
  unsigned char *raw = malloc(raw_n);
  uLongf packed_n = compressBound(raw_n);
  unsigned char *packed = malloc(packed_n);
  FILE *f = fopen(path, "wb");
  /* From here on ok guards every step, so a failure falls through to the single clean-up at the
     end. */
  int ok = raw && packed && f;
  for (int y = 0; ok && y < h; y++) {
    /* Filter type 0: the row is stored unfiltered. */
    raw[(unsigned long)y * (w * 3 + 1)] = 0;
    memcpy(raw + (unsigned long)y * (w * 3 + 1) + 1, rgb + (unsigned long)y * w * 3, (size_t)w * 3);
  }
  /* packed_n goes in as the buffer's capacity and comes back as the compressed size, which becomes
     the length of IDAT. */
  ok = ok && compress(packed, &packed_n, raw, raw_n) == Z_OK;
  unsigned char ihdr[13] = {0};
  put32(ihdr, (unsigned long)w);
  put32(ihdr + 4, (unsigned long)h);
  ihdr[8] = 8; /* bit depth */
  ihdr[9] = 2; /* RGB */
  ok = ok && fwrite("\x89PNG\r\n\x1a\n", 1, 8, f) == 8 && chunk(f, "IHDR", ihdr, 13) && chunk(f, "IDAT", packed, packed_n) &&
       chunk(f, "IEND", NULL, 0);
  /* The file is closed even after a failure, and the result of closing counts because buffered
     bytes may be written only then. */
  if (f) ok = fclose(f) == 0 && ok;
  free(raw);
  free(packed);
  return ok;
}

/* Compares instead of subtracting, since an unsigned difference would wrap round. */
static int compare_rgb(const void *a, const void *b) {
  unsigned int x = *(const unsigned int *)a, y = *(const unsigned int *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <window id> <out.png>\n", argv[0]);
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "window_shot: cannot open the display\n");
    return 1;
  }
  /* Base 0 accepts the id in decimal or, with 0x, in hexadecimal. */
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display, window, &attrs)) {
    fprintf(stderr, "window_shot: no window %s\n", argv[1]);
    return 1;
  }
  XImage *image = XGetImage(display, window, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "window_shot: cannot read window %s\n", argv[1]);
    return 1;
  }
  int w = attrs.width, h = attrs.height;
  unsigned char *rgb = malloc((size_t)w * h * 3);
  unsigned int *colours = malloc((size_t)w * h * sizeof *colours);
  if (!rgb || !colours) return 1;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned char *o = rgb + ((size_t)y * w + x) * 3;
      /* The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. */
      o[0] = (unsigned char)((p & image->red_mask) >> 16);
      o[1] = (unsigned char)((p & image->green_mask) >> 8);
      o[2] = (unsigned char)(p & image->blue_mask);
      colours[(size_t)y * w + x] = (unsigned int)(o[0] << 16 | o[1] << 8 | o[2]);
    }
  }
  size_t white = 0, grey = 0;
  for (size_t i = 0; i < (size_t)w * h; i++) {
    white += colours[i] == 0xffffff;
    grey += colours[i] == 0xe5e5e5;
  }
  /* Sorting brings equal colours together, so each change between neighbours is a new colour:
     e5e5e5, e5e5e5, ffffff gives 1 + 1 = 2. Only this copy is reordered; rgb keeps the pixels in
     place for the PNG. */
  qsort(colours, (size_t)w * h, sizeof *colours, compare_rgb);
  size_t distinct = w * h > 0;
  for (size_t i = 1; i < (size_t)w * h; i++) distinct += colours[i] != colours[i - 1];
  int ok = write_png(argv[2], rgb, w, h);
  /* Falls back to 1 so that the shares never divide by zero. */
  const double n = w * h > 0 ? (double)w * h : 1;
  printf("%d %d %zu %.1f %.1f\n", w, h, distinct, 100 * white / n, 100 * grey / n);
  XDestroyImage(image);
  XCloseDisplay(display);
  free(rgb);
  free(colours);
  /* The exit status tells whether the PNG was written in full. */
  return ok ? 0 : 1;
}
