/*
 * Turns manifest text into checked fields and puts version numbers in order. A version is consumed
 * from the front of a string view, one number at a time; the manifest parser uses that only to
 * reject bad versions and keeps the original text. Members that are missing or not strings read as
 * empty, so the required ones are tested with empty().
 */
#include "updater/release_manifest.h"

#include <charconv>

namespace kv {

namespace {

bool read_number(std::string_view& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars accepts a minus sign, hence the negative check; a number too big for int comes back
  // as an error.
  if (ec != std::errc() || p == s.data() || out < 0) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

std::string text_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Expected<ReleaseVersion, std::string> parse_release_version(const std::string& text) {
  std::string_view s(text);
  if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  ReleaseVersion v;
  // Each comma expression drops the dot before the next number is read. "v1.2.3-rc1" leaves
  // "-rc1", stored below as "rc1"; "1.2" fails for want of a third number.
  bool ok = read_number(s, v.major) && !s.empty() && s.front() == '.' && (s.remove_prefix(1), read_number(s, v.minor)) &&
            !s.empty() && s.front() == '.' && (s.remove_prefix(1), read_number(s, v.patch));
  if (ok && !s.empty()) {
    ok = s.front() == '-' && s.size() > 1;
    if (ok) v.pre = std::string(s.substr(1));
  }
  if (!ok) return unexpected("manifest: not a version: " + text.substr(0, 64));
  return v;
}

int compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre == b.pre) return 0;
  // With equal numbers the empty label wins, so 1.2.0 is newer than 1.2.0-rc1; two labels are
  // compared as plain text.
  if (a.pre.empty()) return 1;
  if (b.pre.empty()) return -1;
  return a.pre < b.pre ? -1 : 1;
}

std::string release_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Expected<ReleaseManifest, std::string> parse_release_manifest(const std::string& text, const std::string& platform) {
  auto parsed = parse_json_checked(text);
  if (!parsed || !parsed->value.is_object()) return unexpected(std::string("manifest: not a JSON object"));
  const Json& m = parsed->value;
  ReleaseManifest out;
  out.version = text_member(m, "version");
  if (out.version.empty()) return unexpected(std::string("manifest: no version"));
  if (auto v = parse_release_version(out.version); !v) return unexpected(v.error());
  // Notes and date may be absent and then stay empty, unlike url and signature.
  out.notes = text_member(m, "notes");
  out.date = text_member(m, "pub_date");
  auto platforms = m.find("platforms");
  if (platforms == m.end() || !platforms->is_object() || !platforms->contains(platform) ||
      !(*platforms)[platform].is_object())
    return unexpected("manifest: no package for " + platform);
  const Json& entry = (*platforms)[platform];
  out.url = text_member(entry, "url");
  out.signature = text_member(entry, "signature");
  if (out.url.empty() || out.signature.empty()) return unexpected("manifest: package for " + platform + " lacks url or signature");
  out.raw = m;
  return out;
}

}  // namespace kv
