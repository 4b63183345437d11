#include "export/page_groups.h"

#include <charconv>

#include "export/markup_props.h"

namespace kv {

namespace {

std::optional<int32_t> read_i32(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool hidden(const commands::MarkupData& m) {
  auto h = prop_bool(m.properties, "hidden");
  return h && *h;
}

}  // namespace

Markups PageGroups::list_for(int32_t page) const {
  Markups out;
  if (auto it = pages.find(page); it != pages.end()) out = it->second;
  out.insert(out.end(), defaults.begin(), defaults.end());
  return out;
}

std::optional<int32_t> page_index_of_key(std::string_view key) {
  const auto colon = key.rfind(':');
  if (colon != std::string_view::npos) return read_i32(key.substr(colon + 1));
  return read_i32(key).value_or(0);
}

PageGroups group_markups(const commands::MarkupsByKey& markups) {
  PageGroups groups;
  for (const auto& [key, list] : markups) {
    Markups kept;
    for (const auto& m : list)
      if (!hidden(m)) kept.push_back(&m);
    if (kept.empty()) continue;
    Markups* target = nullptr;
    if (key == "default") {
      target = &groups.defaults;
    } else if (auto page = page_index_of_key(key)) {
      target = &groups.pages[*page];
    } else {
      continue;
    }
    target->insert(target->end(), kept.begin(), kept.end());
  }
  return groups;
}

}  // namespace kv
