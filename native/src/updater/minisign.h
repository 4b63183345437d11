// minisign public keys and signatures (Ed25519), as the release tooling writes them. Plain
// values; no function throws.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace kv {

struct MinisignKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the file's BLAKE2b-512 digest
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<uint8_t, 64> global_signature{};  // over signature || trusted_comment
};

// Either the key's base64 line alone or the whole key file (an "untrusted comment:" line first).
Expected<MinisignKey, std::string> parse_minisign_key(std::string_view text);

// The four-line signature file.
Expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);

// Checks the key id, the signature over the file's bytes and the global signature over the
// trusted comment. The file is read in pieces; the error says which check failed.
Expected<Unit, std::string> verify_minisign_file(const MinisignKey& key, const MinisignSignature& sig,
                                                  int fd);

}  // namespace kv
