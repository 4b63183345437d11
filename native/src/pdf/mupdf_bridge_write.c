/* The writing side of the MuPDF bridge: new PDFs, page copies, overlays and saving. Every MuPDF
 * call sits inside an fz_try frame in this file, so no longjmp ever leaves it. */
#define _POSIX_C_SOURCE 200809L

#include "pdf/mupdf_bridge_write.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "pdf/mupdf_bridge_internal.h"

/* Builds and edits PDFs on top of MuPDF: pages are grafted from one document into another, and
   drawings are collected in a bridge_overlay before they touch a page. mupdf_begin_overlay fills
   the overlay, the draw calls add to `contents` through the device or to `underlay` directly, and
   mupdf_end_overlay joins the two buffers into one form XObject that the page then invokes.
   mupdf_discard_overlay drops them instead. `document` and `owner` are borrowed pointers, while
   the MuPDF objects and buffers held here are released by free_overlay. A document's spool is
   attached only while mupdf_save_document runs. */
struct bridge_overlay {
  fz_device *device;    /* writes PDF operators into `contents` */
  fz_buffer *contents;
  pdf_document *document;
  pdf_obj *resources;   /* the drawing's own resources; never merged into the page's */
  int32_t page;
  fz_font *font;        /* null when no standard font could be loaded */
  fz_rect bbox;         /* the page's visible box in PDF user space */
  fz_rect bounds;       /* the same box in page space, as fz_bound_page gives it */
  pdf_obj *page_obj;    /* one reference */
  fz_matrix to_user;    /* page space to PDF user space */
  fz_buffer *underlay;  /* operators drawn before the device's, in user space */
  bridge_document *owner;
  int32_t images;       /* deflated images added so far */
};

/* The result is borrowed from `doc`, so callers must not drop it. It is null for a null handle or
   a document that is not a PDF, and callers turn that into their own failure. */
static pdf_document *pdf_of(fz_context *fz, bridge_document *doc) {
  return doc && doc->document ? pdf_specifics(fz, doc->document) : NULL;
}

bridge_document *mupdf_create_pdf(bridge_context *ctx, int *status) {
  if (!ctx) {
    if (status) *status = MUPDF_ERR_CREATE;
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  pdf_document *pdf = NULL;
  bridge_document *doc = NULL;
  /* fz_throw leaves by longjmp, after which a local changed inside fz_try has no reliable value
     unless fz_var marked it. The catch block reads both of these. */
  fz_var(pdf);
  fz_var(doc);
  fz_try(fz) {
    pdf = pdf_create_document(fz);
    doc = calloc(1, sizeof *doc);
    if (!doc) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating bridge document");
    /* The struct is freed and nulled here because the catch block frees `doc` as well. Nothing
       after this step can throw, so the catch block never meets an initialised mutex that it would
       have to destroy. */
    if (pthread_mutex_init(&doc->lock, NULL) != 0) {
      free(doc);
      doc = NULL;
      fz_throw(fz, FZ_ERROR_GENERIC, "Failed to create display-list lock");
    }
    /* The new document's single reference moves into the handle, which is why the success path
       does not drop `pdf`. */
    doc->document = &pdf->super;
    /* Lets page_object index Kids directly. This holds only as long as each page is added as a
       direct kid of the top node, as append_grafted_page does. */
    doc->flat_page_tree = 1;
  }
  fz_catch(fz) {
    pdf_drop_document(fz, pdf);
    free(doc);
    if (status) *status = MUPDF_ERR_CREATE;
    return NULL;
  }
  if (status) *status = MUPDF_OK;
  return doc;
}

/* Keeps the graft map alive between page copies, so an object already grafted from `src` is found
   again instead of being duplicated. Holding references also makes the pointer comparison in
   mupdf_copy_page reliable, since neither address can be reused while the copier exists. */
struct bridge_page_copier {
  pdf_graft_map *map;
  pdf_document *dst; /* one reference each */
  pdf_document *src;
};

void mupdf_drop_page_copier(bridge_context *ctx, bridge_page_copier *copier) {
  if (!ctx || !copier) return;
  /* Balances the pdf_load_page_tree call in new_copier, so it must run while `src` is still held. */
  pdf_drop_page_tree(ctx->ctx, copier->src);
  pdf_drop_graft_map(ctx->ctx, copier->map);
  pdf_drop_document(ctx->ctx, copier->src);
  pdf_drop_document(ctx->ctx, copier->dst);
  free(copier);
}

/* Throws on failure with nothing left allocated, so it must be called inside a caller's fz_try.
   Each catch block releases just what the steps before it had made. */
static bridge_page_copier *new_copier(fz_context *fz, pdf_document *to, pdf_document *from) {
  bridge_page_copier *c = calloc(1, sizeof *c);
  if (!c) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating page copier");
  fz_try(fz) c->map = pdf_new_graft_map(fz, to);
  fz_catch(fz) {
    free(c);
    fz_rethrow(fz);
  }
  /* A source page is then found without walking the source's page tree each time. */
  fz_try(fz) pdf_load_page_tree(fz, from);
  fz_catch(fz) {
    pdf_drop_graft_map(fz, c->map);
    free(c);
    fz_rethrow(fz);
  }
  /* The references are taken last, after the steps that can throw, so the failure paths above have
     no documents to drop. */
  c->dst = pdf_keep_document(fz, to);
  c->src = pdf_keep_document(fz, from);
  return c;
}

/* The top node of the page tree. Throws when there is none. */
static pdf_obj *page_tree_root(fz_context *fz, pdf_document *pdf) {
  pdf_obj *pages = pdf_dict_getp(fz, pdf_trailer(fz, pdf), "Root/Pages");
  /* Checking Kids here covers a missing Root or Pages too, because MuPDF's dictionary lookups give
     null for a null parent. Callers can then push to Kids without testing it. */
  if (!pdf_is_array(fz, pdf_dict_get(fz, pages, PDF_NAME(Kids)))) fz_throw(fz, FZ_ERROR_GENERIC, "No page tree");
  return pages;
}

/* Page `page`: in constant time for a document made here (its page tree is the one flat list of
 * kids that append_grafted_page builds), by MuPDF's walk of the tree otherwise. Null when there is
 * no such page. */
static pdf_obj *page_object(fz_context *fz, bridge_document *doc, pdf_document *pdf, int32_t page) {
  if (!doc->flat_page_tree) return pdf_lookup_page_obj(fz, pdf, page);
  pdf_obj *kids = pdf_dict_get(fz, page_tree_root(fz, pdf), PDF_NAME(Kids));
  /* The result is borrowed from the Kids array. With 3 kids, pages 0 to 2 are found, while -1 and
     3 give null. */
  return page >= 0 && page < pdf_array_len(fz, kids) ? pdf_array_get(fz, kids, page) : NULL;
}

/* Source page `page` appended as the last kid of the target's top page-tree node: what
 * pdf_graft_mapped_page does, without its walk of the whole target tree for every page (which
 * made long exports quadratic). */
static void append_grafted_page(fz_context *fz, pdf_graft_map *map, pdf_document *to, pdf_document *from,
                                int32_t page) {
  /* Parent is left out on purpose: grafting copies whatever an object refers to, so following
     Parent would pull in the source's page tree. Entries not listed here, such as Annots, do not
     reach the new page. */
  static pdf_obj *const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                    PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                    PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};
  pdf_obj *source = pdf_lookup_page_obj(fz, from, page);
  if (!source) fz_throw(fz, FZ_ERROR_GENERIC, "cannot find page %d", page);
  /* Resources, MediaBox, CropBox and Rotate may sit on a parent node of the source page. They are
     put on the page itself first, because the loop below reads only the page's own entries and the
     new page gets a different parent. This changes the source document in memory. */
  pdf_flatten_inheritable_page_items(fz, source);
  pdf_obj *pages = page_tree_root(fz, to);
  pdf_obj *dict = pdf_new_dict(fz, to, 4);
  pdf_obj *ref = NULL;
  fz_var(ref);
  fz_try(fz) {
    pdf_dict_put(fz, dict, PDF_NAME(Type), PDF_NAME(Page));
    for (size_t i = 0; i < sizeof copied / sizeof copied[0]; i++) {
      pdf_obj *obj = pdf_dict_get(fz, source, copied[i]);
      /* The grafted object arrives with a reference of its own, which the _drop variant hands over
         to the dictionary. */
      if (obj) pdf_dict_put_drop(fz, dict, copied[i], pdf_graft_mapped_object(fz, map, obj));
    }
    pdf_dict_put(fz, dict, PDF_NAME(Parent), pages);
    ref = pdf_add_object(fz, to, dict);
    pdf_array_push(fz, pdf_dict_get(fz, pages, PDF_NAME(Kids)), ref);
    /* Count has to rise with each kid pushed, since readers take the number of pages from it: 4
       becomes 5 here. */
    pdf_dict_put_int(fz, pages, PDF_NAME(Count), pdf_dict_get_int(fz, pages, PDF_NAME(Count)) + 1);
  }
  fz_always(fz) {
    pdf_drop_obj(fz, ref);
    pdf_drop_obj(fz, dict);
  }
  fz_catch(fz) fz_rethrow(fz);
}

/* Appends one page and leaves the copier in `*copier` for the next call. A copier that was already
   made stays there even when the append fails, so the caller still has to drop it. */
int mupdf_copy_page(bridge_context *ctx, bridge_page_copier **copier, bridge_document *dst, bridge_document *src,
                    int32_t page, int *status) {
  if (!ctx || !copier || !dst || !src) {
    if (status) *status = MUPDF_ERR_PAGE_COPY;
    return 0;
  }
  fz_context *fz = ctx->ctx;
  int ok = 1;
  fz_try(fz) {
    pdf_document *to = pdf_of(fz, dst), *from = pdf_of(fz, src);
    if (!to || !from) fz_throw(fz, FZ_ERROR_GENERIC, "Documents must be PDF");
    if (page < 0 || page >= pdf_count_pages(fz, from)) fz_throw(fz, FZ_ERROR_GENERIC, "invalid page number: %d", page);
    /* The graft map is only valid for one pair of documents, so a change of either one needs a new
       copier. The old one is nulled as soon as it is dropped, because new_copier may throw and the
       caller would otherwise keep a dangling pointer. */
    if (*copier && ((*copier)->dst != to || (*copier)->src != from)) {
      mupdf_drop_page_copier(ctx, *copier);
      *copier = NULL;
    }
    if (!*copier) *copier = new_copier(fz, to, from);
    append_grafted_page(fz, (*copier)->map, to, from, page);
  }
  fz_catch(fz) ok = 0;
  if (status) *status = ok ? MUPDF_OK : MUPDF_ERR_PAGE_COPY;
  return ok;
}

int mupdf_save_document(bridge_context *ctx, bridge_document *doc, const char *path) {
  if (!ctx || !path) return MUPDF_ERR_SAVE;
  fz_context *fz = ctx->ctx;
  int status = MUPDF_OK;
  fz_var(status);
  fz_try(fz) {
    pdf_document *pdf = pdf_of(fz, doc);
    if (!pdf) fz_throw(fz, FZ_ERROR_GENERIC, "Not a PDF document");
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    /* The attachment lasts only for the write. The fz_always block undoes it on success and on
       failure alike, looking the PDF up again because this `pdf` is local to the try block. */
    bridge_attach_spool(fz, doc, pdf);
    pdf_save_document(fz, pdf, path, &opts);
  }
  fz_always(fz) {
    pdf_document *pdf = pdf_of(fz, doc);
    if (pdf) bridge_detach_spool(fz, doc, pdf);
  }
  fz_catch(fz) {
    status = MUPDF_ERR_SAVE;
    /* The message is copied because MuPDF's own text lasts only until its next error. snprintf
       cuts it to the size of the field. */
    snprintf(ctx->save_error, sizeof ctx->save_error, "%s", fz_caught_message(fz));
  }
  return status;
}

const char *mupdf_last_save_error(bridge_context *ctx) { return ctx ? ctx->save_error : ""; }

/* Works on a partly built overlay too: calloc leaves unset fields null and MuPDF's drop functions
   ignore null. The document and its owner are not dropped, as the overlay holds no reference to
   them. */
static void free_overlay(fz_context *fz, bridge_overlay *ov) {
  fz_drop_device(fz, ov->device);
  fz_drop_buffer(fz, ov->contents);
  fz_drop_buffer(fz, ov->underlay);
  pdf_drop_obj(fz, ov->resources);
  pdf_drop_obj(fz, ov->page_obj);
  fz_drop_font(fz, ov->font);
  free(ov);
}

/* Helvetica, else Times-Roman, else none; never throws. */
static fz_font *standard_font(fz_context *fz) {
  static const char *const names[] = {"Helvetica", "Times-Roman"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
    fz_font *font = NULL;
    fz_var(font);
    fz_try(fz) font = fz_new_base14_font(fz, names[i]);
    /* A font that fails to load is not an error here; the loop goes on to the next name. */
    fz_catch(fz) font = NULL;
    if (font) return font;
  }
  return NULL;
}

/* Nothing is written into the page yet, so a failure at any step only has to free the overlay. */
bridge_overlay *mupdf_begin_overlay(bridge_context *ctx, bridge_document *doc, int32_t page, int *status) {
  if (!ctx) {
    if (status) *status = MUPDF_ERR_PAGE_COPY;
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  bridge_overlay *ov = NULL;
  fz_var(ov);
  fz_try(fz) {
    pdf_document *pdf = pdf_of(fz, doc);
    if (!pdf) fz_throw(fz, FZ_ERROR_GENERIC, "Not a PDF");
    if (page < 0) fz_throw(fz, FZ_ERROR_GENERIC, "invalid page number: %d", page);
    ov = calloc(1, sizeof *ov);
    if (!ov) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating overlay");
    ov->document = pdf;
    ov->owner = doc;
    ov->page = page;
    ov->contents = fz_new_buffer(fz, 1024);
    ov->resources = pdf_new_dict(fz, pdf, 4);
    /* May be null, and the overlay is still usable: rectangles and images work, while drawing text
       reports MUPDF_ERR_DRAW and measuring gives 0. */
    ov->font = standard_font(fz);
    pdf_obj *page_obj = page_object(fz, doc, pdf, page);
    if (!page_obj) fz_throw(fz, FZ_ERROR_GENERIC, "cannot find page %d", page);
    /* page_object lends its result, so a reference is taken that lasts until free_overlay. */
    ov->page_obj = pdf_keep_obj(fz, page_obj);
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(fz, page_obj, &box, &ctm);
    ov->bbox = box;
    ov->bounds = fz_transform_rect(box, ctm);
    /* The transform found above leads from user space to page space, and drawing needs the
       opposite. For an unrotated page of 612 by 792 with its origin at 0, page point (10, 20)
       becomes user point (10, 772). */
    ov->to_user = fz_invert_matrix(ctm);
    ov->underlay = fz_new_buffer(fz, 64);
    /* The device is given the overlay's `resources` and `contents`, so what it draws and the names
       it uses collect there and not in the page. */
    ov->device = pdf_new_pdf_device(fz, pdf, ov->to_user, ov->resources, ov->contents);
  }
  fz_catch(fz) {
    if (ov) free_overlay(fz, ov);
    if (status) *status = MUPDF_ERR_PAGE_COPY;
    return NULL;
  }
  if (status) *status = MUPDF_OK;
  return ov;
}

int mupdf_overlay_page_bounds(const bridge_overlay *ov, float out[4]) {
  if (!ov || !out) return 0;
  out[0] = ov->bounds.x0;
  out[1] = ov->bounds.y0;
  out[2] = ov->bounds.x1;
  out[3] = ov->bounds.y1;
  return 1;
}

/* Coordinates go to the device untransformed, hence fz_identity; the device was created with
   `to_user` and applies it itself. */
int mupdf_overlay_draw_rect(bridge_context *ctx, bridge_overlay *ov, int32_t fill, float x, float y, float w,
                            float h, float line_width, float r, float g, float b, float alpha) {
  if (!ctx || !ov) return MUPDF_OK;
  fz_context *fz = ctx->ctx;
  const float color[3] = {r, g, b};
  fz_path *path = NULL;
  fz_stroke_state *stroke = NULL;
  int status = MUPDF_OK;
  fz_var(path);
  fz_var(stroke);
  fz_try(fz) {
    path = fz_new_path(fz);
    fz_moveto(fz, path, x, y);
    fz_lineto(fz, path, x + w, y);
    fz_lineto(fz, path, x + w, y + h);
    fz_lineto(fz, path, x, y + h);
    fz_closepath(fz, path);
    if (fill) {
      fz_fill_path(fz, ov->device, path, 0, fz_identity, fz_device_rgb(fz), color, alpha, fz_default_color_params);
    } else {
      /* A stroke is centred on the outline: with a line width of 2, the left edge at x = 10 covers
         9 to 11. `line_width` has no effect on a filled rectangle. */
      stroke = fz_new_stroke_state(fz);
      stroke->linewidth = line_width;
      fz_stroke_path(fz, ov->device, path, stroke, fz_identity, fz_device_rgb(fz), color, alpha,
                     fz_default_color_params);
    }
  }
  fz_always(fz) {
    fz_drop_stroke_state(fz, stroke);
    fz_drop_path(fz, path);
  }
  fz_catch(fz) status = MUPDF_ERR_DRAW;
  return status;
}

/* Lays the text out at `trm`; the caller drops the result. */
static fz_text *layout(fz_context *fz, fz_font *font, const char *text, fz_matrix trm) {
  /* Made outside the try block: if this throws there is nothing to release yet. */
  fz_text *t = fz_new_text(fz);
  fz_try(fz) fz_show_string(fz, t, font, trm, text, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
  fz_catch(fz) {
    fz_drop_text(fz, t);
    fz_rethrow(fz);
  }
  return t;
}

int mupdf_overlay_draw_text(bridge_context *ctx, bridge_overlay *ov, const char *text, float x, float y, float size,
                            float r, float g, float b) {
  if (!ctx || !ov || !text) return MUPDF_OK;
  if (!ov->font) return MUPDF_ERR_DRAW;
  fz_context *fz = ctx->ctx;
  const float color[3] = {r, g, b};
  fz_text *t = NULL;
  int status = MUPDF_OK;
  fz_var(t);
  fz_try(fz) {
    /* Glyph space has y up and page space has y down, so the vertical scale is negative. At size
       12 and (100, 200), the glyph point (0.5, 0.5) lands on (106, 194), which is above the
       baseline. */
    t = layout(fz, ov->font, text, fz_pre_scale(fz_translate(x, y), size, -size));
    fz_fill_text(fz, ov->device, t, fz_identity, fz_device_rgb(fz), color, 1, fz_default_color_params);
  }
  fz_always(fz) fz_drop_text(fz, t);
  fz_catch(fz) status = MUPDF_ERR_DRAW;
  return status;
}

float mupdf_overlay_measure_text(bridge_context *ctx, bridge_overlay *ov, const char *text, float size) {
  if (!ctx || !ov || !text || !ov->font || !*text) return 0;
  fz_context *fz = ctx->ctx;
  fz_text *t = NULL;
  float width = 0;
  fz_var(t);
  fz_var(width);
  fz_try(fz) {
    /* Uses the same layout as mupdf_overlay_draw_text but at the origin, since position does not
       affect width. Nothing is sent to the device. */
    t = layout(fz, ov->font, text, fz_scale(size, -size));
    fz_rect box = fz_bound_text(fz, t, NULL, fz_identity);
    /* An empty box can have x1 below x0, so it is reported as 0 and not as a negative width. */
    width = fz_is_empty_rect(box) ? 0 : box.x1 - box.x0;
  }
  fz_always(fz) fz_drop_text(fz, t);
  fz_catch(fz) width = 0;
  return width;
}

int mupdf_overlay_draw_image(bridge_context *ctx, bridge_overlay *ov, const uint8_t *bytes, int32_t count, float x,
                             float y, float w, float h, float alpha) {
  /* The count test also keeps a negative value from turning into a huge size in the size_t cast
     below. */
  if (!ctx || !ov || !bytes || count < 1) return MUPDF_OK;
  fz_context *fz = ctx->ctx;
  fz_buffer *buf = NULL;
  fz_image *image = NULL;
  int status = MUPDF_OK;
  fz_var(buf);
  fz_var(image);
  fz_try(fz) {
    /* The image refers to this buffer and may outlive the call, so the bytes are copied and the
       caller can free its own at once. */
    buf = fz_new_buffer_from_copied_data(fz, bytes, (size_t)count);
    image = fz_new_image_from_buffer(fz, buf);
    /* The image's unit square is scaled to w by h and moved to (x, y). Its first row is at the top
       in page space already, so no flip is needed here, unlike in draw_rgba_rows. */
    fz_fill_image(fz, ov->device, image, fz_pre_scale(fz_translate(x, y), w, h), alpha, fz_default_color_params);
  }
  fz_always(fz) {
    fz_drop_image(fz, image);
    fz_drop_buffer(fz, buf);
  }
  fz_catch(fz) status = MUPDF_ERR_DRAW;
  return status;
}

/* One image stream's deflated data: in memory (`data`), or already spooled at `at` (data null). */
typedef struct {
  const uint8_t *data;
  /* Read only when `data` is null; in-memory rows carry -1 here. */
  int64_t at;
  size_t count;
} deflated_rows;

/* An image XObject over already deflated, "Up"-predicted rows; `smask` may be null. Data in
 * memory goes to the document's spool, or stays in memory when the spool cannot take it. */
static pdf_obj *add_deflated_image(fz_context *fz, bridge_overlay *ov, deflated_rows rows, int32_t width,
                                   int32_t height, int colors, pdf_obj *smask) {
  pdf_document *pdf = ov->document;
  fz_buffer *buf = NULL;
  pdf_obj *dict = NULL, *ref = NULL;
  fz_var(buf);
  fz_var(dict);
  fz_var(ref);
  fz_try(fz) {
    dict = pdf_new_dict(fz, pdf, 10);
    pdf_dict_put(fz, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(fz, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(fz, dict, PDF_NAME(Width), width);
    pdf_dict_put_int(fz, dict, PDF_NAME(Height), height);
    pdf_dict_put(fz, dict, PDF_NAME(ColorSpace), colors == 3 ? PDF_NAME(DeviceRGB) : PDF_NAME(DeviceGray));
    pdf_dict_put_int(fz, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(fz, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    /* These entries must match how the rows were filtered. Predictor 15 means PNG prediction with
       a filter byte in front of each row, so a width of 200 gives rows of 601 bytes with 3 colours
       and 201 bytes with 1. */
    pdf_obj *parms = pdf_dict_put_dict(fz, dict, PDF_NAME(DecodeParms), 4);
    pdf_dict_put_int(fz, parms, PDF_NAME(Predictor), 15);
    pdf_dict_put_int(fz, parms, PDF_NAME(Colors), colors);
    pdf_dict_put_int(fz, parms, PDF_NAME(Columns), width);
    pdf_dict_put_int(fz, parms, PDF_NAME(BitsPerComponent), 8);
    if (smask) pdf_dict_put(fz, dict, PDF_NAME(SMask), smask);
    if (!rows.data) {
      ref = bridge_add_spooled_object(fz, pdf, rows.at, rows.count, dict);
    } else {
      ref = bridge_add_spooled_stream(fz, ov->owner, pdf, rows.data, rows.count, dict);
      /* A null result, unlike a throw, means the spool did not take the data. The final 1 tells
         MuPDF that the copied bytes are already compressed, so they are stored under the Filter
         set above. */
      if (!ref) {
        buf = fz_new_buffer_from_copied_data(fz, rows.data, rows.count);
        ref = pdf_add_stream(fz, pdf, buf, dict, 1);
      }
    }
  }
  fz_always(fz) {
    pdf_drop_obj(fz, dict);
    fz_drop_buffer(fz, buf);
  }
  fz_catch(fz) fz_rethrow(fz);
  return ref;
}

/* Adds the two image objects, then the operators that draw them. The operators go straight into
   `underlay`, bypassing the device, so the deflated data never has to be decoded. */
static int draw_rgba_rows(bridge_context *ctx, bridge_overlay *ov, deflated_rows rgb, deflated_rows alpha,
                          int32_t width, int32_t height, float x, float y, float w, float h) {
  fz_context *fz = ctx->ctx;
  pdf_obj *mask = NULL, *image = NULL;
  int status = MUPDF_OK;
  fz_var(mask);
  fz_var(image);
  fz_try(fz) {
    /* The mask comes first because the colour image's dictionary refers to it through SMask. */
    mask = add_deflated_image(fz, ov, alpha, width, height, 1, NULL);
    image = add_deflated_image(fz, ov, rgb, width, height, 3, mask);
    char name[32];
    /* The counter gives each image of this overlay its own name: KvStamp0, KvStamp1 and so on. The
       names live in the overlay's resources, so another overlay can use them again. */
    snprintf(name, sizeof name, "KvStamp%d", ov->images++);
    pdf_obj *xobjects = pdf_dict_get(fz, ov->resources, PDF_NAME(XObject));
    /* The device shares this resources dictionary and may have made the XObject entry already, so
       an existing one is extended and not replaced. */
    if (!pdf_is_dict(fz, xobjects)) xobjects = pdf_dict_put_dict(fz, ov->resources, PDF_NAME(XObject), 2);
    pdf_dict_puts(fz, xobjects, name, image);
    /* PDF image space has its first row at the top of the unit square's y = 1 edge. */
    fz_matrix m = fz_concat(fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 1), fz_make_matrix(w, 0, 0, h, x, y)), ov->to_user);
    /* The q and Q pair keeps this image's cm from affecting the next image or the device's
       operators, which follow in the same stream. With x = 10, y = 20, w = 100 and h = 50, the
       image's top left corner (0, 1) goes to page point (10, 20) and (0, 0) goes to (10, 70),
       before `to_user` is applied. */
    fz_append_printf(fz, ov->underlay, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
  }
  fz_always(fz) {
    pdf_drop_obj(fz, image);
    pdf_drop_obj(fz, mask);
  }
  fz_catch(fz) status = MUPDF_ERR_DRAW;
  return status;
}

int mupdf_overlay_draw_deflated_rgba(bridge_context *ctx, bridge_overlay *ov, const uint8_t *rgb, size_t rgb_count,
                                     const uint8_t *alpha, size_t alpha_count, int32_t width, int32_t height, float x,
                                     float y, float w, float h) {
  if (!ctx || !ov || !rgb || !alpha || rgb_count < 1 || alpha_count < 1 || width < 1 || height < 1) return MUPDF_OK;
  const deflated_rows rgb_rows = {rgb, -1, rgb_count}, alpha_rows = {alpha, -1, alpha_count};
  return draw_rgba_rows(ctx, ov, rgb_rows, alpha_rows, width, height, x, y, w, h);
}

int mupdf_overlay_draw_spooled_rgba(bridge_context *ctx, bridge_overlay *ov, int64_t rgb_at, size_t rgb_count,
                                    int64_t alpha_at, size_t alpha_count, int32_t width, int32_t height, float x,
                                    float y, float w, float h) {
  if (!ctx || !ov || rgb_count < 1 || alpha_count < 1 || width < 1 || height < 1) return MUPDF_OK;
  /* Both ranges must pass before any object is built, since draw_rgba_rows uses the offsets as
     they are given. */
  if (!bridge_in_spool(ov->owner, rgb_at, rgb_count) || !bridge_in_spool(ov->owner, alpha_at, alpha_count))
    return MUPDF_ERR_DRAW;
  const deflated_rows rgb_rows = {NULL, rgb_at, rgb_count}, alpha_rows = {NULL, alpha_at, alpha_count};
  return draw_rgba_rows(ctx, ov, rgb_rows, alpha_rows, width, height, x, y, w, h);
}

/* Returns a reference the caller has to drop. The terminating null is not part of the stream. */
static pdf_obj *add_text_stream(fz_context *fz, pdf_document *pdf, const char *text) {
  fz_buffer *buf = fz_new_buffer_from_copied_data(fz, (const unsigned char *)text, strlen(text));
  pdf_obj *ref = NULL;
  fz_try(fz) ref = pdf_add_stream(fz, pdf, buf, NULL, 0);
  fz_always(fz) fz_drop_buffer(fz, buf);
  fz_catch(fz) fz_rethrow(fz);
  return ref;
}

/* A shallow copy of parent[key] (inherited when `inherit`), or a new empty dictionary, put back
 * as parent[key]: the page gets dictionaries of its own, and dictionaries it shared stay as they
 * were. */
static pdf_obj *own_dict(fz_context *fz, pdf_document *pdf, pdf_obj *parent, pdf_obj *key, int inherit) {
  pdf_obj *old = inherit ? pdf_dict_get_inheritable(fz, parent, key) : pdf_dict_get(fz, parent, key);
  pdf_obj *copy = pdf_is_dict(fz, old) ? pdf_copy_dict(fz, old) : pdf_new_dict(fz, pdf, 1);
  /* The parent takes over the only reference, so the returned pointer is borrowed and stays valid
     while the parent holds it. */
  pdf_dict_put_drop(fz, parent, key, copy);
  return copy;
}

/* Adds the form under the first name "KvOverlay<n>" the page's XObjects do not use yet. */
static void add_form_resource(fz_context *fz, pdf_document *pdf, pdf_obj *page_obj, pdf_obj *form, char *name,
                              size_t size) {
  /* Resources may come from a parent node shared by other pages. Copying it first, and then its
     XObject entry, keeps the new name out of those pages. */
  pdf_obj *resources = own_dict(fz, pdf, page_obj, PDF_NAME(Resources), 1);
  pdf_obj *xobjects = own_dict(fz, pdf, resources, PDF_NAME(XObject), 0);
  for (int n = 0;; n++) {
    snprintf(name, size, "KvOverlay%d", n);
    /* Earlier overlays on the same page leave their names behind. If KvOverlay0 is taken, the loop
       stops at n = 1 and `name` passes KvOverlay1 back to the caller. */
    if (!pdf_dict_gets(fz, xobjects, name)) break;
  }
  pdf_dict_puts(fz, xobjects, name, form);
}

/* Contents become [q, old contents..., Q, invocation], or the invocation alone. */
static void append_invocation(fz_context *fz, pdf_document *pdf, pdf_obj *page_obj, const char *name) {
  char ops[64];
  snprintf(ops, sizeof ops, "q /%s Do Q\n", name);
  pdf_obj *invoke = add_text_stream(fz, pdf, ops);
  pdf_obj *array = NULL;
  fz_var(array);
  fz_try(fz) {
    pdf_obj *old = pdf_dict_get(fz, page_obj, PDF_NAME(Contents));
    if (!old) {
      pdf_dict_put(fz, page_obj, PDF_NAME(Contents), invoke);
    } else {
      array = pdf_new_array(fz, pdf, 4);
      /* The old content may leave the graphics state changed, for example with a scaled matrix.
         Saving the state before it and restoring it after lets the overlay start from the page's
         initial state. Contents of [A, B] become [q, A, B, Q, invocation], in a new array so that
         the old one stays as it was. */
      pdf_array_push_drop(fz, array, add_text_stream(fz, pdf, "q\n"));
      if (pdf_is_array(fz, old)) {
        int n = pdf_array_len(fz, old);
        for (int i = 0; i < n; i++) pdf_array_push(fz, array, pdf_array_get(fz, old, i));
      } else {
        pdf_array_push(fz, array, old);
      }
      pdf_array_push_drop(fz, array, add_text_stream(fz, pdf, "Q\n"));
      pdf_array_push(fz, array, invoke);
      pdf_dict_put(fz, page_obj, PDF_NAME(Contents), array);
    }
  }
  fz_always(fz) {
    pdf_drop_obj(fz, array);
    pdf_drop_obj(fz, invoke);
  }
  fz_catch(fz) fz_rethrow(fz);
}

int mupdf_end_overlay(bridge_context *ctx, bridge_overlay *ov) {
  if (!ctx || !ov) return MUPDF_OK;
  fz_context *fz = ctx->ctx;
  pdf_obj *form = NULL;
  int status = MUPDF_OK;
  fz_var(form);
  fz_try(fz) {
    /* Closing lets the device finish its output, so it has to come before `contents` is read. */
    fz_close_device(fz, ov->device);
    fz_drop_device(fz, ov->device);
    /* Nulled because free_overlay drops the device again in the fz_always block. */
    ov->device = NULL;
    /* The order decides the stacking: `underlay` comes first in the joined stream, so its images
       end up beneath what the device drew. */
    fz_append_buffer(fz, ov->underlay, ov->contents);
    /* Identity fits because the box and the operators are already in user space. */
    form = pdf_new_xobject(fz, ov->document, ov->bbox, fz_identity, ov->resources, ov->underlay);
    pdf_obj *page_obj = ov->page_obj;
    char name[32];
    add_form_resource(fz, ov->document, page_obj, form, name, sizeof name);
    /* Comes last, so the page invokes the form only once its name is in the page's resources. If
       an earlier step throws, the page's Contents are unchanged. */
    append_invocation(fz, ov->document, page_obj, name);
  }
  fz_always(fz) {
    pdf_drop_obj(fz, form);
    free_overlay(fz, ov);
  }
  fz_catch(fz) status = MUPDF_ERR_PAGE_COPY;
  return status;
}

void mupdf_discard_overlay(bridge_context *ctx, bridge_overlay *ov) {
  if (!ctx || !ov) return;
  fz_context *fz = ctx->ctx;
  /* Closing can throw, so it has a try block of its own; the overlay is then freed whatever
     happens. */
  fz_try(fz) fz_close_device(fz, ov->device);
  fz_catch(fz) { /* nothing was written into the page; the device is dropped below */ }
  free_overlay(fz, ov);
}
