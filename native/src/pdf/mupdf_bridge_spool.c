/* Stream data of a PDF being written, kept in an unnamed temporary file instead of memory until
 * the save copies it into the output: the stamps of a long export would otherwise all stay in
 * memory until the end (about 1 MB a page).
 *
 * MuPDF reads the data of a stream whose xref entry has a file offset and no buffer from the
 * document's file, so each spooled stream is an ordinary object whose entry points into the spool,
 * laid out as in a PDF file (the data, then "endstream"); the spool is the document's file for the
 * length of the save only. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <mupdf/pdf.h>

#include "pdf/mupdf_bridge_internal.h"

static const char spool_header[] = "%KvSpool\n"; /* so that no stream starts at offset 0 */
static const char stream_end[] = "\nendstream\n";

/* The whole of data at offset `at`; 0 on any failure. */
static int write_all(int fd, const uint8_t *data, size_t count, int64_t at) {
  while (count > 0) {
    ssize_t n = pwrite(fd, data, count, (off_t)at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    count -= (size_t)n;
    at += n;
  }
  return 1;
}

/* Opens the spool on first use; 0 when there is none (it could not be made, or a write failed).
 * Under the document's lock. */
static int spool_ready(bridge_document *doc) {
  if (doc->spool_failed) return 0;
  if (doc->spool) return 1;
  doc->spool = tmpfile();
  if (doc->spool && write_all(fileno(doc->spool), (const uint8_t *)spool_header, sizeof spool_header - 1, 0)) {
    doc->spool_size = (int64_t)(sizeof spool_header - 1);
    return 1;
  }
  bridge_close_spool(doc);
  doc->spool_failed = 1;
  return 0;
}

/* Room for count bytes and the stream's end is taken under the lock, then written outside it, so
 * that threads spool side by side. The spool, once open, stays open until the document closes. */
int64_t mupdf_spool_data(bridge_document *doc, const uint8_t *data, size_t count) {
  if (!doc || (!data && count > 0)) return -1;
  int64_t at = -1;
  pthread_mutex_lock(&doc->lock);
  if (spool_ready(doc)) {
    at = doc->spool_size;
    doc->spool_size = at + (int64_t)count + (int64_t)(sizeof stream_end - 1);
  }
  pthread_mutex_unlock(&doc->lock);
  if (at < 0) return -1;
  const int fd = fileno(doc->spool);
  if (!write_all(fd, data, count, at) ||
      !write_all(fd, (const uint8_t *)stream_end, sizeof stream_end - 1, at + (int64_t)count)) {
    pthread_mutex_lock(&doc->lock);
    doc->spool_failed = 1;
    pthread_mutex_unlock(&doc->lock);
    return -1;
  }
  return at;
}

int bridge_in_spool(bridge_document *doc, int64_t at, size_t count) {
  if (!doc || at < (int64_t)(sizeof spool_header - 1) || count > (size_t)INT64_MAX - (size_t)at) return 0;
  pthread_mutex_lock(&doc->lock);
  const int inside = doc->spool && at + (int64_t)count <= doc->spool_size;
  pthread_mutex_unlock(&doc->lock);
  return inside;
}

pdf_obj *bridge_add_spooled_stream(fz_context *fz, bridge_document *doc, pdf_document *pdf, const uint8_t *data,
                                   size_t count, pdf_obj *dict) {
  const int64_t at = mupdf_spool_data(doc, data, count);
  return at < 0 ? NULL : bridge_add_spooled_object(fz, pdf, at, count, dict);
}

pdf_obj *bridge_add_spooled_object(fz_context *fz, pdf_document *pdf, int64_t at, size_t count, pdf_obj *dict) {
  pdf_dict_put_int(fz, dict, PDF_NAME(Length), (int64_t)count);
  pdf_obj *ref = pdf_add_object(fz, pdf, dict);
  pdf_xref_entry *entry = pdf_get_xref_entry(fz, pdf, pdf_to_num(fz, ref));
  entry->stm_buf = NULL;
  entry->stm_ofs = at;
  return ref;
}

/* The spool as MuPDF reads it: in large pieces (MuPDF's own file stream reads 4 KB at a time,
 * which made the save three times slower). */
typedef struct {
  int fd;
  int64_t size;
  unsigned char buffer[1 << 18];
} spool_reader;

static int spool_next(fz_context *fz, fz_stream *stm, size_t max) {
  (void)max;
  spool_reader *r = stm->state;
  ssize_t n;
  do n = pread(r->fd, r->buffer, sizeof r->buffer, (off_t)stm->pos);
  while (n < 0 && errno == EINTR);
  if (n < 0) fz_throw(fz, FZ_ERROR_GENERIC, "cannot read the stream spool");
  stm->rp = r->buffer;
  stm->wp = r->buffer + n;
  stm->pos += n;
  if (n == 0) return EOF;
  return *stm->rp++;
}

static void spool_seek(fz_context *fz, fz_stream *stm, int64_t offset, int whence) {
  spool_reader *r = stm->state;
  int64_t to = whence == SEEK_END ? r->size + offset : whence == SEEK_CUR ? fz_tell(fz, stm) + offset : offset;
  if (to < 0) to = 0;
  /* MuPDF's stream filters seek to where they are before every read: within what is buffered,
   * only move the read position. */
  const int64_t start = stm->pos - (stm->wp - r->buffer);
  if (to >= start && to <= stm->pos) {
    stm->rp = r->buffer + (to - start);
    return;
  }
  stm->pos = to;
  stm->rp = stm->wp = r->buffer;
}

static void spool_drop(fz_context *fz, void *state) { fz_free(fz, state); }

void bridge_attach_spool(fz_context *fz, bridge_document *doc, pdf_document *pdf) {
  if (!doc->spool || pdf->file) return;
  spool_reader *r = fz_malloc_struct(fz, spool_reader);
  r->fd = fileno(doc->spool);
  r->size = doc->spool_size;
  fz_stream *stm = NULL;
  fz_try(fz) stm = fz_new_stream(fz, r, spool_next, spool_drop);
  fz_catch(fz) {
    fz_free(fz, r);
    fz_rethrow(fz);
  }
  stm->rp = stm->wp = r->buffer;
  stm->seek = spool_seek;
  pdf->file = stm;
  doc->spool_attached = 1;
}

void bridge_detach_spool(fz_context *fz, bridge_document *doc, pdf_document *pdf) {
  if (!doc->spool_attached) return;
  fz_drop_stream(fz, pdf->file);
  pdf->file = NULL;
  doc->spool_attached = 0;
}

void bridge_close_spool(bridge_document *doc) {
  if (doc->spool) fclose(doc->spool);
  doc->spool = NULL;
  doc->spool_size = 0;
}
