/* The bridge's own records, shared by its C files (rendering, text, writing). Never included
 * from C++: the C++ side sees only the opaque handles of mupdf_bridge.h. */
#ifndef KORVANEL_MUPDF_BRIDGE_INTERNAL_H
#define KORVANEL_MUPDF_BRIDGE_INTERNAL_H

#include <pthread.h>
#include <stdint.h>

#include <mupdf/fitz.h>

#include "pdf/mupdf_bridge.h"

#define CACHE_SLOTS 32

struct bridge_context {
  fz_context *ctx;
};

typedef struct display_list_entry {
  int32_t page;
  fz_display_list *list; /* one reference, owned by the slot */
  float bounds[4];       /* fz_bound_page when the list was built */
  int64_t last_used;     /* monotonic ns of the last lookup or build */
} display_list_entry;

struct bridge_document {
  fz_document *document;
  display_list_entry entries[CACHE_SLOTS];
  int32_t count; /* slots 0..count-1 are used, in the order they were first filled */
  pthread_mutex_t lock;
};

#endif
