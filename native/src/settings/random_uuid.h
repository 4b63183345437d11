// Random UUIDs, version 4, from the kernel's random source.
#pragma once

#include <string>

namespace kv {

// Lower-case hexadecimal with hyphens, e.g. "1b4e28ba-2fa1-41d2-883f-0016d3cca427". Never throws.
std::string random_uuid_v4();

}  // namespace kv
