/*
 * Parses minisign keys and signature files and checks an open package against them. Both parsers
 * reduce their input to plain lines, then decode base64 records of a fixed size: two algorithm
 * bytes, an eight-byte key id, then the key or signature. Verification compares the key ids,
 * hashes the file from its start, checks the signature over that digest and last the global
 * signature over the trusted comment. It moves the descriptor's offset and does not put it back.
 */
#include "updater/minisign.h"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base64.h"

namespace kv {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The returned views point into `text`, which must outlive them. Empty lines are dropped and a CR
// before the newline is cut, so CRLF files give the same lines as LF files.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The release tooling may hand either the file's text or that text as one base64 string.
std::string file_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (text.substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
  // A bare key line is itself base64, so successful decoding proves nothing: the result is used
  // only if it begins with the comment prefix, and otherwise the input is kept as it came.
  if (auto decoded = base64_decode(text); decoded && decoded->rfind(kUntrusted, 0) == 0) return std::move(*decoded);
  return std::string(text);
}

std::optional<std::vector<uint8_t>> decode_exact(std::string_view b64, std::size_t size) {
  auto bytes = base64_decode(b64);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

bool sodium_ready() {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure; the
  // static makes the call once and keeps its result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Expected<MinisignKey, std::string> parse_minisign_key(std::string_view text) {
  std::string whole = file_text(text);
  auto lines = split_lines(whole);
  if (!lines.empty() && lines[0].substr(0, kUntrusted.size()) == kUntrusted) lines.erase(lines.begin());
  if (lines.size() != 1) return unexpected(std::string("public key: expected one key line"));
  // 42 bytes: the tag at 0, the key id at 2 and the public key at 10. The exact length check keeps
  // the copies below in bounds.
  auto bytes = decode_exact(lines[0], 2 + 8 + 32);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return unexpected(std::string("public key: not an Ed25519 minisign key"));
  MinisignKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.public_key.data(), bytes->data() + 10, 32);
  return key;
}

Expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
  std::string whole = file_text(text);
  auto lines = split_lines(whole);
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted)
    return unexpected(std::string("signature: not a minisign signature file"));
  // 74 bytes, laid out like the key record. Both "ED" and "Ed" parse here; verify_minisign_file
  // refuses the second.
  auto sig = decode_exact(lines[1], 2 + 8 + 64);
  if (!sig || (*sig)[0] != 'E' || ((*sig)[1] != 'D' && (*sig)[1] != 'd'))
    return unexpected(std::string("signature: not an Ed25519 minisign signature"));
  auto global = decode_exact(lines[3], 64);
  if (!global) return unexpected(std::string("signature: malformed global signature"));
  MinisignSignature out;
  out.prehashed = (*sig)[1] == 'D';
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

Expected<Unit, std::string> verify_minisign_file(const MinisignKey& key, const MinisignSignature& sig, int fd) {
  if (!sodium_ready()) return unexpected(std::string("signature check could not start"));
  if (key.key_id != sig.key_id) return unexpected(std::string("signature: made with another key"));
  // Only the prehashed form streams; the legacy form would need the whole package in memory.
  if (!sig.prehashed) return unexpected(std::string("signature: legacy (not prehashed) signatures are refused"));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  // A caller that has just written the package through this descriptor leaves the offset at the
  // end, and hashing from there would cover no bytes.
  if (::lseek(fd, 0, SEEK_SET) != 0) return unexpected(std::string("signature: cannot read package: ") + std::strerror(errno));
  std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(std::string("signature: cannot read package: ") + std::strerror(errno));
    if (n == 0) break;
    crypto_generichash_update(&state, buf.data(), static_cast<std::size_t>(n));
  }
  std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.public_key.data()) != 0)
    return unexpected(std::string("signature: package does not match its signature"));
  // The global signature covers the 64 signature bytes followed by the comment without its prefix,
  // which ties the comment to this one package signature.
  std::vector<uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return unexpected(std::string("signature: trusted comment does not match its signature"));
  return Unit{};
}

}  // namespace kv
