/*
 * Keeps each page's markups in two forms: a list that owns the entries in order, and an R-tree of
 * boxes pointing at them. Changes must keep both in step, and a tree item has to be taken out
 * while its entry still exists with the box it was indexed under. Lookups by id scan the page's
 * list, whereas area queries go through the tree.
 */
#include "markup/markup_state.h"

#include <algorithm>
#include <utility>

#include <boost/iterator/function_output_iterator.hpp>
#include <tbb/parallel_for.h>

namespace kv {

namespace {

template <class List>
auto find_id(List& list, const std::string& id) {
  return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->id == id; });
}

}  // namespace

std::unique_ptr<MarkupEntry> MarkupStore::make_entry(MarkupData markup) {
  auto e = std::make_unique<MarkupEntry>();
  e->id = markup.id;
  // Must run before the move below, which takes the paths out of markup.
  e->bbox = compute_bbox(markup);
  e->markup = std::move(markup);
  return e;
}

// The pointer stays valid while the list grows or moves, because each entry is its own heap
// allocation.
MarkupStore::TreeItem MarkupStore::tree_item(const MarkupEntry& e) {
  return {Box(BoxPoint(e.bbox.min_x, e.bbox.min_y), BoxPoint(e.bbox.max_x, e.bbox.max_y)), &e};
}

void MarkupStore::insert(MarkupData markup) {
  auto entry = make_entry(std::move(markup));
  Page& page = pages_[entry->markup.page_id];
  if (auto it = find_id(page.list, entry->id); it != page.list.end()) {
    // Tree first: erasing from the list destroys the entry this item is built from.
    page.tree.remove(tree_item(**it));
    page.list.erase(it);
  }
  page.tree.insert(tree_item(*entry));
  page.list.push_back(std::move(entry));
}

bool MarkupStore::update(const std::string& page_id, const std::string& markup_id, MarkupData markup) {
  auto p = pages_.find(page_id);
  if (p == pages_.end()) return false;
  auto it = find_id(p->second.list, markup_id);
  if (it == p->second.list.end()) return false;
  MarkupEntry& e = **it;
  // The tree searches for an item by its box, so the item has to go before bbox changes;
  // afterwards the search could look in the wrong place.
  p->second.tree.remove(tree_item(e));
  e.bbox = compute_bbox(markup);
  e.markup = std::move(markup);
  p->second.tree.insert(tree_item(e));
  return true;
}

bool MarkupStore::remove(const std::string& page_id, const std::string& markup_id) {
  auto p = pages_.find(page_id);
  if (p == pages_.end()) return false;
  auto it = find_id(p->second.list, markup_id);
  if (it == p->second.list.end()) return false;
  p->second.tree.remove(tree_item(**it));
  p->second.list.erase(it);
  return true;
}

void MarkupStore::clear() { pages_.clear(); }

void MarkupStore::bulk_load(const std::string& page_id, std::vector<MarkupData> markups) {
  Page page;
  page.list.resize(markups.size());
  std::vector<TreeItem> items(markups.size());
  // The vectors are sized ahead, so each task writes only its own slots, without a lock and in
  // input order. The grain of 512 limits splitting: 1000 markups can become two ranges of 500,
  // which are not split again.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, markups.size(), 512), [&](const auto& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      page.list[i] = make_entry(std::move(markups[i]));
      items[i] = tree_item(*page.list[i]);
    }
  });
  page.tree = Tree(items.begin(), items.end());  // the packing constructor
  // Moving the page leaves the entries at their addresses, so the tree's pointers hold. Until this
  // line the old page is untouched.
  pages_[page_id] = std::move(page);
}

std::vector<const MarkupData*> MarkupStore::get_all(const std::string& page_id) const {
  std::vector<const MarkupData*> out;
  auto p = pages_.find(page_id);
  if (p == pages_.end()) return out;
  out.reserve(p->second.list.size());
  for (const auto& e : p->second.list) out.push_back(&e->markup);
  return out;
}

std::vector<const MarkupData*> MarkupStore::query_viewport(const std::string& page_id, double x1, double y1,
                                                           double x2, double y2) const {
  std::vector<const MarkupData*> out;
  auto p = pages_.find(page_id);
  if (p == pages_.end() || p->second.tree.empty()) return out;
  Box rect(BoxPoint(std::min(x1, x2), std::min(y1, y2)), BoxPoint(std::max(x1, x2), std::max(y1, y2)));
  auto sink = boost::make_function_output_iterator([&](const TreeItem& t) { out.push_back(&t.entry->markup); });
  // Matches come in the tree's order, not the list's.
  p->second.tree.query(boost::geometry::index::intersects(rect), sink);
  return out;
}

}  // namespace kv
