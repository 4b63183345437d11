#include "json/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <optional>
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

// The keys seen so far in one open object or array, with their positions in it. Frames are reused
// from one container to the next, so a long array of small objects allocates almost nothing.
class Frame {
 public:
  void reset(bool is_object) {
    is_object_ = is_object;
    few_.clear();
    many_.clear();
  }
  bool is_object() const { return is_object_; }
  // Where the key stands when it was seen before in this object; nothing when it is new (it is
  // then noted at the next position).
  std::optional<std::size_t> find_or_add(const std::string& key) {
    if (many_.empty()) {
      auto it = std::find(few_.begin(), few_.end(), key);
      if (it != few_.end()) return static_cast<std::size_t>(it - few_.begin());
      if (few_.size() < kFew) {
        few_.push_back(key);
        return std::nullopt;
      }
      for (std::size_t i = 0; i < few_.size(); ++i) many_.emplace(few_[i], i);
    }
    auto [it, added] = many_.emplace(key, many_.size());
    if (added) return std::nullopt;
    return it->second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  bool is_object_ = false;
  std::vector<std::string> few_;
  std::map<std::string, std::size_t> many_;
};

// Builds the value and notes keys given twice in one object, in one pass. (The library's parser
// callback would do the noting, but its parser rescans the parent container at every object's end:
// quadratic in the length of an array of objects, seconds for 100,000 markups.) A repeated key
// keeps its first position and takes the last value, as the library's own parser does.
class CheckedBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit CheckedBuilder(ParsedJson& out) : out_(out) {}

  bool null() override { return value(nullptr); }
  bool boolean(bool v) override { return value(v); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override { return value(v); }
  bool string(string_t& v) override { return value(std::move(v)); }
  bool binary(binary_t& v) override { return value(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(Json::object(), true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array(), false); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    // The object's own lookup by key is a linear search: members go in by the positions the frame
    // keeps, so that an object of a million keys is not a million searches.
    Json::object_t::Container& members = *containers_.back()->get_ptr<Json::object_t*>();
    auto seen = frames_[depth_ - 1].find_or_add(k);
    if (seen) record(k);
    if (depth_ == 1) top_key_ = k;
    if (seen) {
      member_ = &members[*seen].second;
    } else {
      members.emplace_back(std::move(k), nullptr);
      member_ = &members.back().second;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Places a value and returns where it lives. An open container is always its parent's last
  // element and nothing is added to the parent while it is open, so the pointers stay valid.
  Json* place(Json v) {
    if (containers_.empty()) {
      out_.value = std::move(v);
      return &out_.value;
    }
    Json* parent = containers_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(v));
      return &parent->back();
    }
    *member_ = std::move(v);
    return member_;
  }
  template <class V>
  bool value(V&& v) {
    place(Json(std::forward<V>(v)));
    return true;
  }
  bool open(Json empty, bool is_object) {
    if (depth_ >= kMaxJsonDepth) {
      error_ = "recursion limit exceeded: JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    containers_.push_back(place(std::move(empty)));
    if (frames_.size() == depth_) frames_.emplace_back();
    frames_[depth_++].reset(is_object);
    return true;
  }
  bool close() {
    containers_.pop_back();
    --depth_;
    return true;
  }
  void record(const std::string& dup_key) {
    // Frame 0 is the top-level value; a deeper frame means we are inside one of its members.
    std::string member = depth_ >= 2 && frames_[0].is_object() ? top_key_ : dup_key;
    if (recorded_.insert(member).second) out_.duplicates.emplace_back(member, dup_key);
  }

  ParsedJson& out_;
  std::vector<Json*> containers_;
  Json* member_ = nullptr;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::string top_key_;  // of the top-level member being read
  std::set<std::string> recorded_;  // members with a duplicate noted
  std::string error_;
};

}  // namespace

Expected<ParsedJson, std::string> parse_json_checked(const std::string& text) {
  ParsedJson out;
  CheckedBuilder builder(out);
  if (!Json::sax_parse(text, &builder)) return unexpected(builder.error());
  return out;
}

Expected<Json, std::string> parse_json(const std::string& text) {
  auto parsed = parse_json_checked(text);
  if (!parsed) return unexpected(parsed.error());
  return std::move(parsed->value);
}

}  // namespace kv
