/*
 * Checks user-supplied paths and derives the file names under which project containers keep their
 * PDFs. An id is first cleaned to a stem, then given a hash if cleaning changed it, and the
 * sidecar path is built from that. Lookups try the hashed name before the plain one, so writers
 * and readers must keep using the same derivation.
 */
#include "project/project_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "core/temp_names.h"
#include "json/json.h"
#include "settings/file_io.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The path without trailing separators, so that "/a/b/" names "b" in the folder "/a".
fs::path without_trailing_separators(const std::string& text) {
  // The length test keeps "/" itself from becoming empty.
  std::string t = text;
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return fs::path(t);
}

}  // namespace

PathResult validate_path_security(const std::string& text) {
  if (text.find('\0') != std::string::npos) return unexpected(std::string("Invalid path: contains null bytes"));
  // The test is on the whole text, not per component, so a name such as "a..b.kvn" is refused too.
  if (text.find("..") != std::string::npos) return unexpected(std::string("Invalid path: path traversal detected"));
  fs::path path = without_trailing_separators(text);
  if (!path.is_absolute()) return unexpected("Invalid path: must be absolute, got: " + text);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return unexpected("Failed to canonicalize path: " + os_message(ec.value()));
    return canonical;
  }
  if (path == path.root_path()) return unexpected(std::string("Invalid path: no parent directory"));
  fs::path parent = path.parent_path();
  // With no parent folder there is nothing to resolve, so the text comes back as given.
  if (::stat(parent.c_str(), &st) != 0) return fs::path(text);
  std::error_code ec;
  fs::path canonical = fs::canonical(parent, ec);
  if (ec) return unexpected("Failed to canonicalize parent path: " + os_message(ec.value()));
  return canonical / path.filename();
}

// For example "a b" becomes "a_b"; an id that is already "a_b" comes back unchanged.
std::string safe_pdf_file_stem(const std::string& id) {
  if (id.empty()) return "pdf";
  std::string out;
  for (std::size_t i = 0; i < id.size(); ++i) {
    auto c = static_cast<unsigned char>(id[i]);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    out += keep ? static_cast<char>(c) : '_';
    // One "_" per character: skip the continuation bytes of a multi-byte UTF-8 sequence.
    if (c >= 0xc0)
      while (i + 1 < id.size() && (static_cast<unsigned char>(id[i + 1]) & 0xc0) == 0x80) ++i;
  }
  return out;
}

std::string pdf_entry_stem(const std::string& id) {
  std::string stem = safe_pdf_file_stem(id);
  // "a_b" stays "a_b", while "a b" becomes "a_b-" and 16 hex digits. The empty id has the stem
  // "pdf", differs from it and so gets a hash too, which keeps it apart from an id "pdf".
  if (stem == id) return stem;
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  // The product wraps modulo 2^64 by design. Stored file names depend on this value, so changing
  // it would hide existing copies.
  for (unsigned char c : id) hash = (hash ^ c) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return stem + "-" + hex;
}

fs::path pdf_sidecar_path(const fs::path& folder, const std::string& id) { return folder / (pdf_entry_stem(id) + ".pdf"); }

fs::path existing_bundle_copy(const fs::path& pdfs_folder, const std::string& id) {
  std::error_code ec;
  // A file-system error counts as absent, because only ec receives it.
  for (fs::path copy : {pdf_sidecar_path(pdfs_folder, id), pdfs_folder / (safe_pdf_file_stem(id) + ".pdf")})
    if (fs::exists(copy, ec)) return copy;
  return {};
}

PathResult sibling_with_suffix(const fs::path& path, const std::string& suffix) {
  fs::path clean = without_trailing_separators(path.string());
  if (!clean.has_filename() || clean.filename() == "..") return unexpected("Invalid path: missing file name: " + path.string());
  // With the suffix ".tmp", "/a/p.kvn/" gives "/a/p.kvn.tmp", a sibling and not a file inside.
  return clean.parent_path() / (fitted_file_name(clean, suffix.size()) + suffix);
}

bool is_usable_pdf_source(const std::string& s) {
  if (s.empty()) return false;
  for (const char* prefix : {"blob:", "http://", "https://", "korvanel:"})
    if (s.rfind(prefix, 0) == 0) return false;
  return true;
}

std::string path_text(const fs::path& path) {
  const std::string& raw = path.native();
  if (is_valid_utf8(raw)) return raw;
  // The JSON writer replaces invalid sequences; reading its text back gives the repaired string.
  return Json::parse(dump_json(Json(raw))).get<std::string>();
}

}  // namespace kv
