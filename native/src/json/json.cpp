#include "json/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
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

// The keys seen so far in one open object or array. Frames are reused from one container to the
// next, so a long array of small objects allocates almost nothing.
class Frame {
 public:
  void reset(bool is_object) {
    is_object_ = is_object;
    few_.clear();
    many_.clear();
  }
  bool is_object() const { return is_object_; }
  // False when the key was seen before in this object.
  bool add(const std::string& key) {
    if (many_.empty()) {
      if (std::find(few_.begin(), few_.end(), key) != few_.end()) return false;
      if (few_.size() < kFew) {
        few_.push_back(key);
        return true;
      }
      many_.insert(few_.begin(), few_.end());
    }
    return many_.insert(key).second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  bool is_object_ = false;
  std::vector<std::string> few_;
  std::set<std::string> many_;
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
    if (!frames_[depth_ - 1].add(k)) record(k);
    if (depth_ == 1) top_key_ = k;
    member_ = &(*containers_.back())[k];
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
    for (const auto& d : out_.duplicates)
      if (d.first == member) return;
    out_.duplicates.emplace_back(member, dup_key);
  }

  ParsedJson& out_;
  std::vector<Json*> containers_;
  Json* member_ = nullptr;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::string top_key_;  // of the top-level member being read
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
