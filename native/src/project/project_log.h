// "[ProjectIO]" lines on standard output.
#pragma once

#include <cstdio>
#include <string>

namespace kv {

// Prints "[ProjectIO] " + text and a line end in one write, so lines of parallel tasks never mix.
inline void project_log(const std::string& text) {
  std::string line = "[ProjectIO] " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kv
