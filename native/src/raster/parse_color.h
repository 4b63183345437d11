// Markup colour texts: six hexadecimal digits after any number of "#", or a CSS colour name.
#pragma once

#include <string_view>

#include "core/rgb.h"

namespace kv {

// Red, green and blue in 0..1. A text that is neither form (three-digit hex, alpha digits,
// functional forms, the empty text) gives black; an unreadable hex pair gives 0 for its channel.
Rgb parse_color(std::string_view text);

}  // namespace kv
