#include "json/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace kv {

Json json_f32(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *res.ptr = '\0';
  // The double nearest to the float's shortest text prints back as that text.
  return std::strtod(buf, nullptr);
}

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

struct Frame {
  bool is_object = false;
  std::set<std::string> keys;
  std::string current_key;  // of the member being read, in an object
};

}  // namespace

Expected<ParsedJson, std::string> parse_json_checked(const std::string& text) {
  ParsedJson out;
  std::vector<Frame> stack;
  auto record = [&](const std::string& dup_key) {
    // stack[0] is the top-level value; stack[1] exists when we are inside one of its members.
    std::string member = stack.size() >= 2 && stack[0].is_object ? stack[0].current_key : dup_key;
    for (const auto& d : out.duplicates)
      if (d.first == member) return;
    out.duplicates.emplace_back(member, dup_key);
  };
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: stack.push_back(Frame{true, {}, {}}); break;
      case Json::parse_event_t::array_start: stack.push_back(Frame{false, {}, {}}); break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!stack.empty()) {
          auto& f = stack.back();
          const auto& k = parsed.get_ref<const std::string&>();
          if (!f.keys.insert(k).second) record(k);
          f.current_key = k;
        }
        break;
      case Json::parse_event_t::value: break;
    }
    return true;
  };
  try {
    out.value = Json::parse(text, callback);
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  }
  return out;
}

}  // namespace kv
