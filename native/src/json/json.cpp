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

// Finds keys given twice in one object. A second pass over the text in place of a parser
// callback: the callback parser rescans the parent container at every object's end, which is
// quadratic in the length of an array of objects (seconds for 100,000 markups).
class DuplicateFinder : public nlohmann::json_sax<Json> {
 public:
  explicit DuplicateFinder(ParsedJson& out) : out_(out) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    stack_.push_back(Frame{true, {}, {}});
    return true;
  }
  bool end_object() override { return pop(); }
  bool start_array(std::size_t) override {
    stack_.push_back(Frame{false, {}, {}});
    return true;
  }
  bool end_array() override { return pop(); }
  bool key(string_t& k) override {
    if (stack_.empty()) return true;
    auto& f = stack_.back();
    if (!f.keys.insert(k).second) record(k);
    f.current_key = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool pop() {
    if (!stack_.empty()) stack_.pop_back();
    return true;
  }
  void record(const std::string& dup_key) {
    // stack_[0] is the top-level value; stack_[1] exists when we are inside one of its members.
    std::string member = stack_.size() >= 2 && stack_[0].is_object ? stack_[0].current_key : dup_key;
    for (const auto& d : out_.duplicates)
      if (d.first == member) return;
    out_.duplicates.emplace_back(member, dup_key);
  }

  ParsedJson& out_;
  std::vector<Frame> stack_;
};

}  // namespace

Expected<ParsedJson, std::string> parse_json_checked(const std::string& text) {
  ParsedJson out;
  try {
    out.value = Json::parse(text);
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  }
  DuplicateFinder finder(out);
  Json::sax_parse(text, &finder);
  return out;
}

}  // namespace kv
