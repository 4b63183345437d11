/*
 * Makes a random key as hex text and compares two keys without stopping at the first difference.
 */
#include "acl/run_key.h"

#include <sys/random.h>

namespace kv {

std::string new_run_key() {
  unsigned char bytes[24];
  for (std::size_t got = 0; got < sizeof bytes;) {
    // A short read is continued from where it ended; an interrupted call adds nothing and is
    // repeated.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 15];
  }
  return key;
}

bool same_run_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Differing bits accumulate, so the loop's length does not depend on where a mismatch lies.
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace kv
