/*
 * A recursive descent JSON parser over one string view, with a single read position that moves
 * forward through the text. Each parsing method returns false on failure after the error text has
 * been stored, and its callers pass the false straight up, so the innermost message survives.
 * Beside the value it collects repeated keys: for a top-level object they are listed by member,
 * while deeper objects report through an optional string handed down the recursion.
 */
#include "ingest/index_json.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace kv {

namespace {

// A top-level object or array is level 1, so level 128 is still read and level 129 fails.
constexpr int kMaxDepth = 128;

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Expected<ParsedJson, std::string> run() {
    ParsedJson out;
    skip_ws();
    if (!parse_top(out)) return unexpected(error_);
    skip_ws();
    if (pos_ < s_.size()) {
      fail_at("trailing characters");
      return unexpected(error_);
    }
    return out;
  }

 private:
  // Parses the top-level value, recording duplicates per top-level member.
  bool parse_top(ParsedJson& out) {
    std::optional<std::string> dup;
    // Only the top-level object is given the ParsedJson; nested ones get a null pointer and so
    // report into `dup` instead.
    if (peek() == '{') return object(out.value, dup, 1, &out);
    return value(out.value, dup, 0);
  }

  // Chooses the parser by the first byte after white space. `dup` is shared by everything nested
  // in the value and holds the first repeat noted, in the order in which objects' members are
  // completed.
  bool value(Json& out, std::optional<std::string>& dup, int depth) {
    skip_ws();
    if (pos_ >= s_.size()) return fail_at("EOF while parsing a value");
    const char c = s_[pos_];
    switch (c) {
      case '{': return object(out, dup, depth + 1, nullptr);
      case '[': return array(out, dup, depth + 1);
      case '"': {
        std::string str;
        if (!string(str)) return false;
        out = std::move(str);
        return true;
      }
      case 't': return literal("true", Json(true), out);
      case 'f': return literal("false", Json(false), out);
      case 'n': return literal("null", Json(), out);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail_at("expected value");
    }
  }

  // With `top`, the duplicates are listed per member of this (the top-level) object.
  bool object(Json& out, std::optional<std::string>& dup, int depth, ParsedJson* top) {
    if (depth > kMaxDepth) return fail_at("recursion limit exceeded");
    ++pos_;
    out = Json::object();
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      std::string key;
      if (!member_key(key)) return false;
      Json v;
      std::optional<std::string> member_dup;
      // At the top level each member starts with an empty slot of its own, so a repeat inside one
      // member is not charged to another. Deeper down the caller's slot is passed on.
      if (!value(v, top ? member_dup : dup, depth)) return false;
      // A repeated top-level key is listed as a pair of itself, in place of any repeat inside its
      // value. For {"a":1,"a":2} the entry is ("a", "a").
      if (top && out.contains(key)) top->duplicates.emplace_back(key, key);
      else if (top && member_dup) top->duplicates.emplace_back(key, *member_dup);
      else if (!top && out.contains(key) && !dup) dup = key;
      // The last value of a repeated key wins. The contains() tests have to come before this line,
      // since it inserts the key.
      out[key] = std::move(v);
      if (!after_member('}')) return false;
      // The flag is cleared before returning, because the enclosing container reads the same one.
      // In [[1],2] a flag left set by the inner list would end the outer list at its comma.
      if (done_) {
        done_ = false;
        return true;
      }
    }
  }

  bool array(Json& out, std::optional<std::string>& dup, int depth) {
    if (depth > kMaxDepth) return fail_at("recursion limit exceeded");
    ++pos_;
    out = Json::array();
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      Json v;
      if (!value(v, dup, depth)) return false;
      out.push_back(std::move(v));
      if (!after_member(']')) return false;
      if (done_) {
        done_ = false;
        return true;
      }
    }
  }

  bool member_key(std::string& key) {
    skip_ws();
    if (pos_ >= s_.size()) return fail_at("EOF while parsing an object");
    if (s_[pos_] != '"') return fail_at("key must be a string");
    if (!string(key)) return false;
    skip_ws();
    if (pos_ >= s_.size()) return fail_at("EOF while parsing an object");
    if (s_[pos_] != ':') return fail_at("expected `:`");
    ++pos_;
    return true;
  }

  // After a member or element: "," (more follow) or the closing bracket (sets done_).
  bool after_member(char close) {
    skip_ws();
    if (pos_ >= s_.size()) return fail_at(close == '}' ? "EOF while parsing an object" : "EOF while parsing a list");
    if (s_[pos_] == ',') {
      ++pos_;
      skip_ws();
      // Without this test the bracket in [1,] would be reported as a missing value instead of a
      // trailing comma.
      if (peek() == close) return fail_at("trailing comma");
      return true;
    }
    if (s_[pos_] == close) {
      ++pos_;
      done_ = true;
      return true;
    }
    return fail_at(close == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
  }

  bool string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      const size_t start = pos_;
      // Plain bytes are skipped as a run and appended in one go, so long strings cost one copy per
      // stretch between escapes.
      while (pos_ < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      out.append(s_.data() + start, pos_ - start);
      if (pos_ >= s_.size()) return fail_at("EOF while parsing a string");
      const char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // The run stopped at neither a quote nor a backslash, so the byte is below 0x20, which JSON
      // allows only in escaped form.
      if (c != '\\') return fail_at("control character (\\u0000-\\u001F) found while parsing a string");
      ++pos_;
      if (pos_ >= s_.size()) return fail_at("EOF while parsing a string");
      switch (s_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        default:
          --pos_;  // report the escape letter itself
          return fail_at("invalid escape");
      }
    }
  }

  bool hex4(uint32_t& v) {
    if (pos_ + 4 > s_.size()) return fail_at("EOF while parsing a string");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      // Each digit shifts the earlier ones up by four bits: "00e9" gives 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return fail_at("invalid escape");
    }
    return true;
  }

  bool unicode_escape(std::string& out) {
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      --pos_;  // report the last hex digit
      return fail_at("lone leading surrogate in hex escape");
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
        return fail_at("unexpected end of hex escape");
      pos_ += 2;
      uint32_t low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_at("lone leading surrogate in hex escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  // The lead byte takes the top bits and each following byte six more: 0xE9 becomes 0xC3 0xA9.
  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool number(Json& out) {
    const size_t start = pos_;
    bool integer = true;
    if (peek() == '-') ++pos_;
    if (!digits()) return fail_at("invalid number");
    // Refuses leading zeros; the sign shifts both the position and the allowed length by one. "0"
    // and "-0" pass, "01" and "-01" do not.
    if (s_[start + (s_[start] == '-')] == '0' && pos_ - start > 1u + (s_[start] == '-'))
      return fail_at("invalid number");
    if (peek() == '.') {
      integer = false;
      ++pos_;
      if (!digits()) return fail_at("invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
      integer = false;
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return fail_at("invalid number");
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + pos_;
    // Integers stay exact where they fit: signed 64 bits with a minus, unsigned without. One that
    // does not fit, such as 18446744073709551616, falls through and is stored as a double.
    if (integer) {
      if (*b == '-') {
        int64_t v = 0;
        if (std::from_chars(b, e, v).ec == std::errc()) {
          out = v;
          return true;
        }
      } else {
        uint64_t v = 0;
        if (std::from_chars(b, e, v).ec == std::errc()) {
          out = v;
          return true;
        }
      }
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) return fail_at("number out of range");
    out = d;
    return true;
  }

  bool digits() {
    const size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool literal(std::string_view word, Json value, Json& out) {
    // substr() stops at the end of the text, so a cut-off "tru" compares unequal and is not read
    // past its end.
    if (s_.substr(pos_, word.size()) != word) return fail_at("expected value");
    pos_ += word.size();
    out = std::move(value);
    return true;
  }

  // Gives NUL at the end, which matches none of the characters callers compare with, so they need
  // no bounds check of their own.
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }

  // Records "<what> at line L column C" (1-based line, column of the last byte read).
  bool fail_at(const char* what) {
    size_t line = 1, column = 0;
    const size_t end = pos_ < s_.size() ? pos_ + 1 : s_.size();
    for (size_t i = 0; i < end; ++i) {
      if (s_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    error_ = std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(column);
    return false;
  }

  // Not owned: the text must outlive the parser. Parsed strings are copies.
  std::string_view s_;
  size_t pos_ = 0;
  bool done_ = false;
  std::string error_;
};

}  // namespace

Expected<ParsedJson, std::string> parse_index_json(std::string_view text) {
  Parser p(text);
  return p.run();
}

}  // namespace kv
