/* JPEG 2000 images decode through the system's OpenJPEG, whose allocations MuPDF neither counts
 * nor limits, and MuPDF decodes them as soon as a page names them, text extraction included: a
 * codestream of a thousand bytes declaring 60000 x 60000 pixels takes 14 GB. MuPDF reads every
 * codestream's header through opj_read_header; this definition, linked into the core ahead of
 * OpenJPEG, refuses a header whose image would not decode within the work memory limit (OpenJPEG
 * holds four bytes a sample), cutting the page's work short, and hands every other to OpenJPEG. */
#define _GNU_SOURCE

#include <dlfcn.h>
#include <pthread.h>

#include <openjpeg-2.5/openjpeg.h>

#include "pdf/mupdf_bridge_internal.h"

typedef OPJ_BOOL(OPJ_CALLCONV *read_header_fn)(opj_stream_t *, opj_codec_t *, opj_image_t **);

static read_header_fn openjpeg_read_header;
static pthread_once_t lookup_once = PTHREAD_ONCE_INIT;

static void look_up_openjpeg(void) { openjpeg_read_header = (read_header_fn)dlsym(RTLD_NEXT, "opj_read_header"); }

OPJ_BOOL OPJ_CALLCONV opj_read_header(opj_stream_t *stream, opj_codec_t *codec, opj_image_t **image) {
  pthread_once(&lookup_once, look_up_openjpeg);
  if (!openjpeg_read_header || !openjpeg_read_header(stream, codec, image)) return OPJ_FALSE;
  const opj_image_t *img = *image;
  const double samples = ((double)img->x1 - img->x0) * ((double)img->y1 - img->y0) * img->numcomps;
  if (samples * 4 <= (double)bridge_work_memory_limit()) return OPJ_TRUE;
  opj_image_destroy(*image);
  *image = NULL;
  bridge_refuse_thread_work();
  return OPJ_FALSE;
}
