/*
 * Fixes glibc's mmap threshold, which also ends its automatic adjustment; mallopt returns 1 on
 * success.
 */
#include "core/heap_settings.h"

#include <malloc.h>

namespace kv {

bool give_large_blocks_own_pages() { return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom)) == 1; }

}  // namespace kv
