// Reading the Accept header of a page-image request: which body types the front end takes.
#pragma once

#include <string_view>

namespace kv {

// Whether an Accept header's value lists `type` (parameters such as ";q=0.9" and case aside).
bool accepts_type(std::string_view accept, std::string_view type);

}  // namespace kv
