// A 128-bit hash of a file's bytes, the key of the extraction result cache. Not cryptographic:
// it tells unchanged files apart from changed ones, nothing more.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// 32 lower-case hexadecimal digits. Never throws but bad_alloc.
std::string content_hash(std::string_view bytes);

}  // namespace kv
