// The extractor's text clean-up of one page: line ends normalised, trailing blanks of each line
// removed, runs of empty lines cut to one, empty lines at both ends dropped.
#pragma once

#include <string>
#include <string_view>

namespace kv {

std::string clean_page_text(std::string_view text);

}  // namespace kv
