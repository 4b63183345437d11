// MarkupStore: the native mirror of the front end's markups, one list and one R-tree per page, for
// viewport and point queries. It has no lock of its own; AppState guards it. Its operations throw
// only std::bad_alloc.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "markup/markup_data.h"

namespace kv {

struct MarkupEntry {
  std::string id;
  MarkupData markup;
  MarkupBox bbox;
};

class MarkupStore {
 public:
  MarkupStore() = default;
  MarkupStore(MarkupStore&&) = default;
  MarkupStore& operator=(MarkupStore&&) = default;

  // Appends to markup.page_id's list, first taking out an entry of the same id on that page.
  void insert(MarkupData markup);
  // Replaces the markup of (page_id, markup_id) in place, keeping its id and list position.
  bool update(const std::string& page_id, const std::string& markup_id, MarkupData markup);
  bool remove(const std::string& page_id, const std::string& markup_id);
  void clear();
  // Replaces the page's list and tree with the given markups in order (repeated ids kept).
  void bulk_load(const std::string& page_id, std::vector<MarkupData> markups);

  // The returned pointers are the store's and live until its next change.
  std::vector<const MarkupData*> get_all(const std::string& page_id) const;
  // Every markup of the page whose box meets the rectangle, edges included; corners in any order.
  std::vector<const MarkupData*> query_viewport(const std::string& page_id, double x1, double y1, double x2,
                                                double y2) const;

 private:
  using BoxPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
  using Box = boost::geometry::model::box<BoxPoint>;
  // Entries live in the list; the tree points at them, so removal takes out exactly that entry.
  struct TreeItem {
    Box box;
    const MarkupEntry* entry;
  };
  struct TreeItemBox {
    using result_type = Box;
    const Box& operator()(const TreeItem& t) const { return t.box; }
  };
  struct TreeItemSame {
    bool operator()(const TreeItem& a, const TreeItem& b) const { return a.entry == b.entry; }
  };
  using Tree = boost::geometry::index::rtree<TreeItem, boost::geometry::index::quadratic<16>, TreeItemBox,
                                             TreeItemSame>;
  struct Page {
    std::vector<std::unique_ptr<MarkupEntry>> list;
    Tree tree;
  };

  static std::unique_ptr<MarkupEntry> make_entry(MarkupData markup);
  static TreeItem tree_item(const MarkupEntry& e);

  std::unordered_map<std::string, Page> pages_;
};

}  // namespace kv
