// The per-run key that every call from a page must carry: random for each start, compared in
// constant time.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// 48 hex digits from the kernel's random source.
std::string new_run_key();
bool same_run_key(std::string_view given, std::string_view expected);

}  // namespace kv
