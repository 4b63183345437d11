// Which page of an index a byte position of its text lies on: the first page in the list whose
// range holds it (ranges read from a file may overlap or come in any order), found in a table of
// the ranges' edges instead of a walk along the list, so that the matches of a search over a big
// index cost one pass over its pages, not one pass per match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ingest/ingestion_types.h"

namespace kv {

class PageLocator {
 public:
  // Reads the ranges once: linear for ranges in rising order that do not overlap (what ingestion
  // writes), n log n otherwise. Keeps no reference to `pages`.
  explicit PageLocator(const std::vector<PageText>& pages);

  // The index in the list of the first page whose range holds `position`, or -1 when none does.
  // Constant time on average for positions asked in rising order; any order is answered.
  std::ptrdiff_t find(uint64_t position);

 private:
  // The edges cut the text into segments: segment i runs from edges_[i] to edges_[i + 1] (the last
  // one to the end) and belongs to owners_[i], the first page holding it, or -1.
  std::vector<uint64_t> edges_;
  std::vector<std::ptrdiff_t> owners_;
  std::size_t at_ = 0;  // the segment of the last position asked
};

}  // namespace kv
