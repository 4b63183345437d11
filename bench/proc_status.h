// The benchmarks' reading of their own memory figures.
#pragma once

#include <fstream>
#include <string>

namespace kv::bench {

// A field of /proc/self/status given in kB ("VmHWM:" the peak resident memory, "VmRSS:" the
// present one), in MB; 0 when it is missing.
inline double status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}

}  // namespace kv::bench
