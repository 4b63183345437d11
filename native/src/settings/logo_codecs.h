/* PNG and JPEG through libpng and libjpeg-turbo. Both report errors by longjmp, so they live in C
 * and never unwind C++ frames. Every function returns 1 on success and 0 with a NUL-terminated
 * message in `error` (at most error_size bytes) on failure. */
#ifndef KV_LOGO_CODECS_H
#define KV_LOGO_CODECS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decoded pixels, rows packed without padding. channels: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA;
 * bits: 8 or 16 (16-bit samples big-endian, as PNG stores them). `data` is malloc'd: free() it. */
typedef struct logo_pixels {
  uint32_t width, height;
  int channels;
  int bits;
  unsigned char *data;
} logo_pixels;

/* Palettes and grey below 8 bits are expanded to 8 bits, a tRNS chunk to an alpha channel; 16 bits
 * stay 16. */
int logo_decode_png(const unsigned char *bytes, size_t size, logo_pixels *out, char *error, size_t error_size);

/* Grey stays grey; colour (CMYK included) becomes RGB. */
int logo_decode_jpeg(const unsigned char *bytes, size_t size, logo_pixels *out, char *error, size_t error_size);

/* PNG bytes of the image's channels and bit depth, in a malloc'd block: free() it. */
int logo_encode_png(const logo_pixels *image, unsigned char **out, size_t *out_size, char *error, size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
