/*
 * Two switches on a bridge context for the scan's rendering; a null context is ignored.
 */
#include "autocount/scan_render_bridge.h"

#include "pdf/mupdf_bridge_internal.h"

void autocount_alias_line_art(bridge_context *ctx) {
  if (ctx) fz_set_graphics_min_line_width(ctx->ctx, 1.0f);
}

void autocount_line_art_only(bridge_context *ctx, int on) {
  if (ctx) ctx->line_art_only = on != 0;
}
