// Which markups go on which exported page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/export_payload.h"
#include "raster/markup_raster.h"

namespace kv {

// The markups of the payload by source page index, and those filed under "default" (drawn on
// every page, after the page's own). Hidden markups ("hidden": true) are left out. The lists
// borrow from the payload.
struct PageGroups {
  std::unordered_map<int32_t, Markups> pages;
  Markups defaults;

  // The page's markups, then the default ones.
  Markups list_for(int32_t page) const;
};

// The page index of a key: the text after the last ":" (a page id), or the whole key when it
// has none. A signed 32-bit decimal with an optional sign. A key without ":" that does not read
// is page 0; a page id whose tail does not read has no page (nothing).
std::optional<int32_t> page_index_of_key(std::string_view key);

PageGroups group_markups(const commands::MarkupsByKey& markups);

}  // namespace kv
