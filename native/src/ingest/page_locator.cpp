#include "ingest/page_locator.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace kv {

namespace {

bool holds_nothing(const PageText& p) { return p.start_offset >= p.end_offset; }

// Ranges in rising order that never overlap: each page is the only one holding its range.
bool ordered_apart(const std::vector<PageText>& pages) {
  uint64_t reached = 0;
  for (const auto& p : pages) {
    if (holds_nothing(p)) continue;
    if (p.start_offset < reached) return false;
    reached = p.end_offset;
  }
  return true;
}

}  // namespace

PageLocator::PageLocator(const std::vector<PageText>& pages) {
  if (ordered_apart(pages)) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const PageText& p = pages[i];
      if (holds_nothing(p)) continue;
      if (!edges_.empty() && edges_.back() == p.start_offset) {
        owners_.back() = static_cast<std::ptrdiff_t>(i);  // the page begins where the one before ends
      } else {
        edges_.push_back(p.start_offset);
        owners_.push_back(static_cast<std::ptrdiff_t>(i));
      }
      edges_.push_back(p.end_offset);
      owners_.push_back(-1);
    }
    return;
  }
  // Overlapping or unordered ranges: a sweep over the edges in rising order, with the pages whose
  // range has begun in a heap that gives the earliest in the list first; a page whose range has
  // ended leaves the heap once it comes to the top.
  std::vector<std::size_t> by_start;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (holds_nothing(pages[i])) continue;
    by_start.push_back(i);
    edges_.push_back(pages[i].start_offset);
    edges_.push_back(pages[i].end_offset);
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  std::stable_sort(by_start.begin(), by_start.end(),
                   [&](std::size_t a, std::size_t b) { return pages[a].start_offset < pages[b].start_offset; });
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> begun;
  std::size_t next = 0;
  owners_.reserve(edges_.size());
  for (const uint64_t edge : edges_) {
    while (next < by_start.size() && pages[by_start[next]].start_offset <= edge) begun.push(by_start[next++]);
    while (!begun.empty() && pages[begun.top()].end_offset <= edge) begun.pop();
    owners_.push_back(begun.empty() ? -1 : static_cast<std::ptrdiff_t>(begun.top()));
  }
}

std::ptrdiff_t PageLocator::find(uint64_t position) {
  if (edges_.empty() || position < edges_.front()) return -1;
  if (edges_[at_] > position) {
    at_ = static_cast<std::size_t>(std::upper_bound(edges_.begin(), edges_.end(), position) - edges_.begin()) - 1;
  } else {
    while (at_ + 1 < edges_.size() && edges_[at_ + 1] <= position) ++at_;
  }
  return owners_[at_];
}

}  // namespace kv
