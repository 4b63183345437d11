/*
 * Turns command arguments into markup store calls and the store's results into JSON. A command
 * returns before touching the store when an argument failed, and otherwise does its store work in
 * one lambda that runs under the lock. Commands that change the store go through the mutable
 * accessor, the queries through the const one. Results pass through answer(), except in the bulk
 * load, which logs before it replies.
 */
#include "markup/markup_commands.h"

#include <cstdio>
#include <utility>

namespace kv {

namespace {

// The argument of markup_bulk_load: page id to its markups, in the object's order.
struct MarkupPages {
  std::vector<std::pair<std::string, std::vector<MarkupData>>> pages;
};

// Stops at the first page that fails to read and returns its error; out then still holds the pages
// read before it.
std::optional<std::string> read_json(const Json& v, MarkupPages& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  out.pages.reserve(v.size());
  for (const auto& [page_id, markups] : v.items()) {
    std::vector<MarkupData> list;
    if (auto err = read_json(markups, list)) return err;
    out.pages.emplace_back(page_id, std::move(list));
  }
  return std::nullopt;
}

// T is whatever the lambda returned: a Json passes through, while the bool of update and remove
// becomes JSON true or false, false meaning that nothing matched.
template <class T>
CommandResult answer(AppResult<T> r) {
  if (!r) return app_error(r.error());
  return Json(std::move(*r));
}

Json markup_list(const std::vector<const MarkupData*>& markups) {
  Json out = Json::array();
  for (const MarkupData* m : markups) out.push_back(markup_to_json(*m));
  return out;
}

}  // namespace

CommandResult cmd_markup_add(ArgReader& args, CommandEnv& env) {
  auto markup = args.get<MarkupData>("markup");
  if (args.failed()) return Json();
  auto r = env.state.with_markup_store_mut([&](MarkupStore& s) {
    s.insert(std::move(markup));
    return Json();
  });
  return answer(std::move(r));
}

CommandResult cmd_markup_update(ArgReader& args, CommandEnv& env) {
  auto page_id = args.text("pageId");
  auto markup_id = args.text("markupId");
  auto markup = args.get<MarkupData>("markup");
  if (args.failed()) return Json();
  return answer(env.state.with_markup_store_mut(
      [&](MarkupStore& s) { return s.update(page_id, markup_id, std::move(markup)); }));
}

CommandResult cmd_markup_delete(ArgReader& args, CommandEnv& env) {
  auto page_id = args.text("pageId");
  auto markup_id = args.text("markupId");
  if (args.failed()) return Json();
  return answer(env.state.with_markup_store_mut([&](MarkupStore& s) { return s.remove(page_id, markup_id); }));
}

CommandResult cmd_markup_clear(ArgReader&, CommandEnv& env) {
  return answer(env.state.with_markup_store_mut([](MarkupStore& s) {
    s.clear();
    return Json();
  }));
}

CommandResult cmd_markup_bulk_load(ArgReader& args, CommandEnv& env) {
  auto input = args.get<MarkupPages>("markups");
  if (args.failed()) return Json();
  uint64_t count = 0;
  // Counted before the lambda moves the lists out; pages of 3 and 2 markups give 5.
  for (const auto& page : input.pages) count += page.second.size();
  auto r = env.state.with_markup_store_mut([&](MarkupStore& s) {
    // Clearing and refilling under one lock keeps readers from seeing a half-loaded store; pages
    // absent from the input end up gone.
    s.clear();
    for (auto& [page_id, markups] : input.pages) s.bulk_load(page_id, std::move(markups));
    return count;
  });
  if (!r) return app_error(r.error());
  std::printf("[MarkupStore] Bulk loaded %llu markups\n", static_cast<unsigned long long>(count));
  std::fflush(stdout);
  return Json(count);
}

CommandResult cmd_get_visible_markups(ArgReader& args, CommandEnv& env) {
  auto page_id = args.text("pageId");
  auto min_x = args.f64("minX");
  auto min_y = args.f64("minY");
  auto max_x = args.f64("maxX");
  auto max_y = args.f64("maxY");
  if (args.failed()) return Json();
  // The store's pointers hold only until its next change, so the JSON is built inside the lambda,
  // while the lock is held.
  return answer(env.state.with_markup_store(
      [&](const MarkupStore& s) { return markup_list(s.query_viewport(page_id, min_x, min_y, max_x, max_y)); }));
}

CommandResult cmd_get_markup_candidates(ArgReader& args, CommandEnv& env) {
  auto page_id = args.text("pageId");
  auto x = args.f64("x");
  auto y = args.f64("y");
  auto radius = args.f64("radius");
  if (args.failed()) return Json();
  return answer(env.state.with_markup_store([&](const MarkupStore& s) {
    Json ids = Json::array();
    // Searches the square around the point: x 100, y 50 and radius 5 cover 95 to 105 by 45 to 55.
    // Only bounding boxes are compared, so an id here is a candidate, not an exact hit.
    for (const MarkupData* m : s.query_viewport(page_id, x - radius, y - radius, x + radius, y + radius))
      ids.push_back(m->id);
    return ids;
  }));
}

CommandResult cmd_get_all_markups(ArgReader& args, CommandEnv& env) {
  auto page_id = args.text("pageId");
  if (args.failed()) return Json();
  return answer(env.state.with_markup_store([&](const MarkupStore& s) { return markup_list(s.get_all(page_id)); }));
}

}  // namespace kv
