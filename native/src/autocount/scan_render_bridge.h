/* The auto-count scan's own setting of a bridge context, in C like the rest of the bridge. */
#ifndef KORVANEL_AUTOCOUNT_SCAN_RENDER_BRIDGE_H
#define KORVANEL_AUTOCOUNT_SCAN_RENDER_BRIDGE_H

#include "pdf/mupdf_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Renders line art on `ctx` from now on without anti-aliasing, so that a CAD hairline comes out
 * as whole dark pixels at the coarse scan zoom rather than as a faint grey trace. Text keeps its
 * anti-aliasing. Never throws. */
void autocount_alias_line_art(bridge_context *ctx);

/* RGBA renders on `ctx` leave text out from now on (`on` non-zero) or draw it again. Never
 * throws. */
void autocount_line_art_only(bridge_context *ctx, int on);

#ifdef __cplusplus
}
#endif

#endif
