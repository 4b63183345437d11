/* The text side of the MuPDF bridge. Every MuPDF call sits inside an fz_try frame in this file. */
#include "pdf/mupdf_bridge_text.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "pdf/mupdf_bridge_internal.h"

/* The page's structured text (no flags), read within the work limit; the page itself is dropped
 * before returning. */
static fz_stext_page *new_page_stext(fz_context *fz, fz_document *document, int32_t page) {
  /* The page is loaded before the try frame opens: if that throws there is nothing to release, and
     the error goes straight to the caller's own frame. So this helper may only be called inside an
     fz_try. */
  fz_page *p = bridge_load_page(fz, document, page);
  fz_stext_page *stext = NULL;
  fz_stext_options options = {0};
  /* fz_try is built on setjmp, so a local that is assigned inside the block and read in the always
     or catch part must be named in fz_var. Without it the cleanup could see the old null and leak
     the object. */
  fz_var(stext);
  fz_try(fz) {
    stext = fz_new_stext_page(fz, fz_bound_page(fz, p));
    bridge_run_page_closing(fz, p, fz_new_stext_device(fz, stext, &options));
  }
  fz_always(fz) fz_drop_page(fz, p);
  fz_catch(fz) {
    /* The half-filled text page is released here because the caller never receives a pointer to it
       when the error is passed on. */
    fz_drop_stext_page(fz, stext);
    fz_rethrow(fz);
  }
  return stext;
}

/* Copies a MuPDF buffer into a malloc'd block with `extra` zero bytes after it. */
static char *copy_out(fz_buffer *buf, size_t length, size_t extra) {
  char *out = malloc(length + extra);
  if (!out) return NULL;
  memcpy(out, buf->data, length);
  memset(out + length, 0, extra);
  return out;
}

/* The flag moves the threshold by one code point, which decides whether the space (32) counts: "a
   b" gives 2 with non_blank_only and 3 without. Control characters are left out both ways, as are
   blocks that are not text. */
static int count_text_chars(fz_stext_page *stext, int non_blank_only) {
  int count = 0;
  for (fz_stext_block *b = stext->first_block; b; b = b->next) {
    if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line *l = b->u.t.first_line; l; l = l->next)
      for (fz_stext_char *c = l->first_char; c; c = c->next)
        if (non_blank_only ? c->c > 32 : c->c >= 32) count++;
  }
  return count;
}

/* Characters of a structured-text page with a code point of 32 or more in its text blocks. */
static int count_stext_chars(fz_stext_page *stext) { return count_text_chars(stext, 0); }

/* Text and count come from one structured-text page, so the page is interpreted once. The count
   starts at -1 and is replaced as soon as the page has been read, so a caller can tell a blank
   page (null text, count 0) from an unreadable one (null text, count -1). */
char *mupdf_extract_page_text_counted(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len,
                                      int *out_chars) {
  if (out_len) *out_len = 0;
  if (out_chars) *out_chars = -1;
  if (!bridge_usable(ctx, doc) || !out_len) return NULL;
  fz_context *fz = ctx->ctx;
  fz_stext_page *stext = NULL;
  fz_buffer *buf = NULL;
  char *out = NULL;
  fz_var(stext);
  fz_var(buf);
  fz_var(out);
  fz_try(fz) {
    stext = new_page_stext(fz, doc->document, page);
    if (out_chars) *out_chars = count_text_chars(stext, 1);
    buf = fz_new_buffer_from_stext_page(fz, stext);
    /* The length is handed out as an int, so larger buffers are refused before the cast. An empty
       buffer also leaves the result null. */
    if (buf->len > 0 && buf->len < (size_t)INT32_MAX) {
      out = copy_out(buf, buf->len, 1);
      if (out) *out_len = (int)buf->len;
    }
  }
  fz_always(fz) {
    fz_drop_buffer(fz, buf);
    fz_drop_stext_page(fz, stext);
  }
  fz_catch(fz) {
    free(out);
    *out_len = 0;
    return NULL;
  }
  return out;
}

/* The null count pointer skips the extra walk over the characters. */
char *mupdf_extract_page_text(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len) {
  return mupdf_extract_page_text_counted(ctx, doc, page, out_len, NULL);
}

/* A box is skipped when it only touches the region or lies beside it. */
static int overlaps(fz_rect r, float x, float y, float x1, float y1) {
  /* With a region from x 10 to 20, a box ending at exactly 10 is skipped and one ending at 10.5 is
     kept. Comparisons with NaN are false, so a box with NaN bounds is kept and its characters are
     decided one by one by their centres. */
  return !(r.x0 >= x1 || r.x1 <= x || r.y0 >= y1 || r.y1 <= y);
}

char *mupdf_extract_text_in_region(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len,
                                   float x, float y, float w, float h, int *out_inside) {
  if (out_len) *out_len = 0;
  if (out_inside) *out_inside = 0;
  if (!bridge_usable(ctx, doc) || !out_len || !out_inside) return NULL;
  fz_context *fz = ctx->ctx;
  const float x1 = x + w, y1 = y + h;
  fz_stext_page *stext = NULL;
  fz_buffer *buf = NULL;
  char *out = NULL;
  /* Counted in a local and copied to the caller only after the try frame has succeeded, so a
     failure halfway leaves the 0 set at the start. */
  int inside = 0;
  fz_var(stext);
  fz_var(buf);
  fz_var(out);
  fz_var(inside);
  fz_try(fz) {
    stext = new_page_stext(fz, doc->document, page);
    buf = fz_new_buffer(fz, 1024);
    for (fz_stext_block *b = stext->first_block; b; b = b->next) {
      if (b->type != FZ_STEXT_BLOCK_TEXT || !overlaps(b->bbox, x, y, x1, y1)) continue;
      for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
        if (!overlaps(l->bbox, x, y, x1, y1)) continue;
        int contributed = 0;
        for (fz_stext_char *c = l->first_char; c; c = c->next) {
          /* The midpoint of two opposite corners is the centre of the quad even when the text is
             rotated. Corners at x 10 and 16 give 13, so a character cut by the region's edge
             belongs to the side that holds its centre. */
          const float cx = (c->quad.ul.x + c->quad.lr.x) * 0.5f;
          const float cy = (c->quad.ul.y + c->quad.lr.y) * 0.5f;
          if (!(x <= cx && cx <= x1 && y <= cy && cy <= y1)) continue; /* NaN is outside */
          fz_append_rune(fz, buf, c->c);
          contributed++;
        }
        /* The blank keeps words of neighbouring lines apart. Lines "ab" and "cd" give "ab cd "
           with 6 bytes, reported as length 5. */
        if (contributed) fz_append_byte(fz, buf, ' ');
        inside += contributed;
      }
    }
    /* One character and its line's blank make at least two bytes, so anything shorter means that
       no character was inside. */
    if (buf->len >= 2 && buf->len < (size_t)INT32_MAX) {
      out = copy_out(buf, buf->len, 0);
      if (out) *out_len = (int)buf->len - 1; /* the trailing blank is left out of the length */
    }
  }
  fz_always(fz) {
    fz_drop_buffer(fz, buf);
    fz_drop_stext_page(fz, stext);
  }
  fz_catch(fz) {
    free(out);
    *out_len = 0;
    return NULL;
  }
  *out_inside = inside;
  return out;
}

void mupdf_free_text(char *text) { free(text); }

/* Works in two passes over the same structured text: the first counts, the second fills an array
   of exactly that size. Both must apply the same filter (text blocks, code point 32 or more), or
   the returned count would not match the filled entries. */
int mupdf_get_page_text_chars(bridge_context *ctx, bridge_document *doc, int32_t page, PageTextChar **out) {
  if (!bridge_usable(ctx, doc) || !out) return 0;
  *out = NULL;
  fz_context *fz = ctx->ctx;
  fz_stext_page *stext = NULL;
  PageTextChar *chars = NULL;
  int count = 0;
  fz_var(stext);
  fz_var(chars);
  fz_var(count);
  fz_try(fz) {
    stext = new_page_stext(fz, doc->document, page);
    count = count_stext_chars(stext);
    if (count > 0) chars = calloc((size_t)count, sizeof *chars);
    /* A failed allocation is turned into a count of 0, which also stops the loops below before
       they touch the null array. */
    if (!chars) count = 0;
    int written = 0;
    for (fz_stext_block *b = stext->first_block; b && written < count; b = b->next) {
      if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line *l = b->u.t.first_line; l && written < count; l = l->next)
        for (fz_stext_char *c = l->first_char; c && written < count; c = c->next) {
          if (c->c < 32) continue;
          PageTextChar *r = &chars[written++];
          /* fz_runetochar returns the number of bytes written, at most 4, so the NUL on the next
             line fits in the 8-byte field. */
          int n = fz_runetochar(r->utf8, c->c);
          r->utf8[n] = 0;
          r->x0 = c->quad.ul.x;
          r->y0 = c->quad.ul.y;
          r->x1 = c->quad.lr.x;
          r->y1 = c->quad.lr.y;
        }
    }
  }
  fz_always(fz) {
    fz_drop_stext_page(fz, stext);
  }
  fz_catch(fz) {
    free(chars);
    return 0;
  }
  *out = chars;
  return count;
}

void mupdf_free_text_chars(PageTextChar *chars) { free(chars); }

/* ---- outline ---- */

/* A growable stack of outline nodes on the heap, so a deep outline costs no C stack. */
typedef struct node_stack {
  /* Only the array belongs to the stack; the nodes stay the property of the outline they were
     loaded with. */
  fz_outline **items;
  size_t size, capacity;
} node_stack;

static void push(fz_context *fz, node_stack *s, fz_outline *node) {
  /* Ignoring null lets the walk push node->next without checking whether there is a sibling. */
  if (!node) return;
  if (s->size == s->capacity) {
    size_t capacity = s->capacity ? s->capacity * 2 : 64;
    /* The result goes into a separate pointer because a failed realloc leaves the old block alive;
       s->items must still point to it so that the caller's always block can free it. */
    fz_outline **grown = realloc(s->items, capacity * sizeof *grown);
    if (!grown) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory walking the outline");
    s->items = grown;
    s->capacity = capacity;
  }
  s->items[s->size++] = node;
}

/* Visits every node of the sibling list `first` and of all their descendants in pre-order:
 * with `entries` null it only counts them, otherwise it fills entries[*next...]. */
static int walk_outline(fz_context *fz, fz_outline *first, bridge_outline_entry *entries, int capacity, int *next) {
  node_stack stack = {0};
  int visited = 0;
  fz_var(stack.items);
  fz_var(visited);
  fz_try(fz) {
    push(fz, &stack, first);
    while (stack.size > 0) {
      /* Follows one chain downwards and sideways and goes back to the stack only when the chain
         ends. For A with children B and C, followed by D: A is visited and D pushed, then B and C
         are visited, then D is popped. */
      for (fz_outline *node = stack.items[--stack.size]; node;) {
        if (entries) {
          if (*next >= capacity) break;
          /* The index moves on before the title is copied, so if the copy fails this entry is
             already included in *next and is covered by the caller's cleanup. */
          bridge_outline_entry *e = &entries[(*next)++];
          /* MuPDF 1.21 resolves an external link to page 0 of the document; it leads to no page. */
          e->page = node->uri && fz_is_external_link(fz, node->uri) ? -1 : node->page.page;
          e->title = node->title ? strdup(node->title) : NULL;
          if (node->title && !e->title) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory copying a title");
        }
        /* Stops before the int counter would overflow. */
        if (visited == INT32_MAX) fz_throw(fz, FZ_ERROR_GENERIC, "Outline too large");
        visited++;
        if (node->down) {
          /* The sibling waits on the stack while the children are walked, so the stack holds at
             most one node for each level being descended. */
          push(fz, &stack, node->next);
          node = node->down;
        } else {
          node = node->next;
        }
      }
    }
  }
  fz_always(fz) free(stack.items);
  fz_catch(fz) fz_rethrow(fz);
  return visited;
}

/* With entries null the walk reads neither the capacity nor the next pointer, so 0 and null will
   do. */
static int count_outline_items(fz_context *fz, fz_outline *first) { return walk_outline(fz, first, NULL, 0, NULL); }

static void flatten_outline(fz_context *fz, fz_outline *first, bridge_outline_entry *entries, int capacity,
                            int *next) {
  walk_outline(fz, first, entries, capacity, next);
}

/* MuPDF's outline loader recurses once per level (on whatever thread asks): deeper outlines are
 * treated like ones it cannot load. */
#define MAX_OUTLINE_DEPTH 20000

typedef struct pending_item {
  /* Borrowed from the document, with no reference taken, so the stacks must not outlive the walk. */
  pdf_obj *node;
  int depth;
} pending_item;

typedef struct pending_stack {
  pending_item *items;
  size_t size, capacity;
} pending_stack;

/* Does not filter null nodes as push does; the callers test the node first. */
static void push_pending(fz_context *fz, pending_stack *s, pdf_obj *node, int depth) {
  if (s->size == s->capacity) {
    size_t capacity = s->capacity ? s->capacity * 2 : 64;
    pending_item *grown = realloc(s->items, capacity * sizeof *grown);
    if (!grown) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory walking the outline");
    s->items = grown;
    s->capacity = capacity;
  }
  s->items[s->size].node = node;
  s->items[s->size++].depth = depth;
}

/* True when the PDF outline tree nests deeper than MuPDF can load. The walk is iterative and marks
 * each dictionary once, so /First and /Next cycles end it; every mark is undone before returning. */
static int pdf_outline_too_deep(fz_context *fz, fz_document *document) {
  /* Null for documents that are not PDF, which have no such tree to check and go straight to the
     loader. */
  pdf_document *pdf = pdf_specifics(fz, document);
  if (!pdf) return 0;
  pending_stack pending = {0};
  pending_stack marked = {0};
  int too_deep = 0;
  fz_var(pending.items);
  fz_var(marked.items);
  fz_var(too_deep);
  fz_try(fz) {
    pdf_obj *outlines = pdf_dict_getp(fz, pdf_trailer(fz, pdf), "Root/Outlines");
    pdf_obj *first = pdf_dict_get(fz, outlines, PDF_NAME(First));
    if (first) push_pending(fz, &pending, first, 1);
    while (pending.size > 0 && !too_deep) {
      pending_item item = pending.items[--pending.size];
      /* All siblings in this list share item.depth. A missing or malformed /Next is not a
         dictionary and ends the list. */
      for (pdf_obj *node = item.node; pdf_is_dict(fz, node); node = pdf_dict_get(fz, node, PDF_NAME(Next))) {
        /* A nonzero result means that the node was marked before, so this list has run into one
           already walked. */
        if (pdf_mark_obj(fz, node)) break;
        push_pending(fz, &marked, node, 0);
        pdf_obj *down = pdf_dict_get(fz, node, PDF_NAME(First));
        if (!down) continue;
        /* Top-level entries have depth 1, so entries at depth 20000 are still accepted and the
           first one at 20001 stops the walk. */
        if (item.depth + 1 > MAX_OUTLINE_DEPTH) {
          too_deep = 1;
          break;
        }
        push_pending(fz, &pending, down, item.depth + 1);
      }
    }
  }
  fz_always(fz) {
    /* The marks live on the document's own objects; one left behind would make the next walk stop
       at that node as if it were a cycle. */
    for (size_t i = 0; i < marked.size; i++) pdf_unmark_obj(fz, marked.items[i].node);
    free(marked.items);
    free(pending.items);
  }
  fz_catch(fz) fz_rethrow(fz);
  return too_deep;
}

int mupdf_get_outline(bridge_context *ctx, bridge_document *doc, bridge_outline_entry **out) {
  if (!bridge_usable(ctx, doc) || !out) return 0;
  *out = NULL;
  fz_context *fz = ctx->ctx;
  fz_outline *outline = NULL;
  bridge_outline_entry *entries = NULL;
  int count = 0, filled = 0;
  fz_var(outline);
  fz_var(entries);
  fz_var(count);
  fz_var(filled);
  fz_try(fz) {
    /* An outline that is too deep leaves the pointer null, so the result is the same as for a
       document with no outline. */
    if (!pdf_outline_too_deep(fz, doc->document)) outline = fz_load_outline(fz, doc->document);
    count = outline ? count_outline_items(fz, outline) : 0;
    if (count > 0) {
      /* Zeroed memory gives every entry a null title until it is filled, which free accepts. */
      entries = calloc((size_t)count, sizeof *entries);
      if (!entries) count = 0;
      else flatten_outline(fz, outline, entries, count, &filled);
    }
  }
  fz_always(fz) fz_drop_outline(fz, outline);
  fz_catch(fz) {
    /* Uses the number filled so far rather than count, since the walk may have stopped partway. A
       null array is accepted. */
    mupdf_free_outline_entries(entries, filled);
    return 0;
  }
  *out = entries;
  return count;
}

/* Needs the count that came with the array, because each title is a separate block and a smaller
   number would leak the rest. */
void mupdf_free_outline_entries(bridge_outline_entry *entries, int count) {
  if (!entries) return;
  for (int i = 0; i < count; i++) free(entries[i].title);
  free(entries);
}

/* ---- metadata ---- */

char *mupdf_lookup_metadata(bridge_context *ctx, bridge_document *doc, const char *key) {
  if (!bridge_usable(ctx, doc) || !key) return NULL;
  fz_context *fz = ctx->ctx;
  char *out = NULL;
  fz_var(out);
  fz_try(fz) {
    /* Asks twice: MuPDF returns the size the whole value needs even when the buffer is too small,
       so a one-byte probe is enough to learn it. A key that is not found gives a negative result
       and leads to null. */
    char probe[1];
    int needed = fz_lookup_metadata(fz, doc->document, key, probe, sizeof probe);
    /* Values of 16 MiB or more are treated as absent, which also keeps needed + 1 far from
       overflowing an int. */
    if (needed > 0 && needed < (1 << 24)) {
      out = malloc((size_t)needed + 1);
      if (out) {
        fz_lookup_metadata(fz, doc->document, key, out, needed + 1);
        out[needed] = 0;
      }
    }
  }
  fz_catch(fz) {
    free(out);
    return NULL;
  }
  return out;
}

/* ---- grey renders for OCR ---- */

uint8_t *mupdf_render_region_gray(bridge_context *ctx, bridge_document *doc, int32_t page, float x0, float y0,
                                  float x1, float y1, float scale, int32_t *width, int32_t *height,
                                  int32_t *stride, int *status) {
  if (!status) return NULL;
  *status = MUPDF_ERR_RENDER;
  if (!bridge_usable(ctx, doc) || !width || !height || !stride) return NULL;
  const int32_t w = bridge_pixel_extent(x1 - x0, scale), h = bridge_pixel_extent(y1 - y0, scale);
  /* The origin is tested by itself because it goes into the translation of the drawing matrix as
     well as into the extents. */
  if (!isfinite(x0) || !isfinite(y0) || !bridge_size_in_range(w, h)) {
    *status = MUPDF_ERR_SIZE;
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  fz_page *p = NULL;
  fz_pixmap *pix = NULL;
  fz_device *dev = NULL;
  uint8_t *out = NULL;
  fz_var(p);
  fz_var(pix);
  fz_var(dev);
  fz_var(out);
  fz_try(fz) {
    p = bridge_load_page(fz, doc->document, page);
    /* Grey without alpha takes one byte a pixel. The pixmap starts at 0, 0, so the matrix below
       has to move the region's corner there. */
    pix = fz_new_pixmap_with_bbox(fz, fz_device_gray(fz), fz_make_irect(0, 0, w, h), NULL, 0);
    /* The page paints only its own marks, so pixels it never touches keep this white. */
    fz_clear_pixmap_with_value(fz, pix, 255);
    dev = bridge_new_draw_device(fz, fz_identity, pix);
    /* Scales first and then shifts by the scaled origin: with x0 = 100 and scale 2, page x 110
       becomes 220 - 200 = pixel 20. */
    fz_matrix ctm = fz_concat(fz_scale(scale, scale), fz_translate(-x0 * scale, -y0 * scale));
    bridge_run_page_timed(fz, p, dev, ctm);
    /* Closing finishes any drawing still pending in the device, so it has to come before the
       samples are copied. */
    fz_close_device(fz, dev);
    const size_t bytes = (size_t)fz_pixmap_stride(fz, pix) * (size_t)h;
    /* The samples are copied to a malloc'd block because the pixmap is dropped on the way out and
       the caller's block must outlive it. */
    out = malloc(bytes);
    if (!out) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating pixel buffer");
    memcpy(out, fz_pixmap_samples(fz, pix), bytes);
    *stride = fz_pixmap_stride(fz, pix);
  }
  fz_always(fz) {
    fz_drop_device(fz, dev);
    fz_drop_pixmap(fz, pix);
    fz_drop_page(fz, p);
  }
  fz_catch(fz) {
    free(out);
    /* FZ_ERROR_ABORT is how a drawing cut short is told apart; other errors keep the
       MUPDF_ERR_RENDER set at the start. */
    if (fz_caught(fz) == FZ_ERROR_ABORT) *status = MUPDF_ERR_TIME;
    return NULL;
  }
  *width = w;
  *height = h;
  *status = MUPDF_OK;
  return out;
}
