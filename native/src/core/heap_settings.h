// How the process's allocator treats large blocks: set once, first thing in main.
#pragma once

#include <cstddef>

namespace kv {

// Blocks of at least this many bytes get pages of their own, which go back to the system when
// freed: page images, their bodies and MuPDF's pixmaps are megabytes each.
inline constexpr std::size_t kOwnPagesFrom = std::size_t{1} << 20;

// Left to itself glibc raises its threshold for such pages with every large block freed (up to
// 32 MiB) and carves the blocks below it out of one heap per thread; with dozens of threads
// drawing and sending images, the freed space stays scattered over those heaps and the process
// grows by hundreds of megabytes a day of paging although its caches keep to their budgets.
// False when the allocator refused the setting.
bool give_large_blocks_own_pages();

}  // namespace kv
