/*
 * Reads the logging switch and writes formatted diagnostic lines.
 */
#include "autocount/verbose_log.h"

#include <cstdarg>
#include <cstdlib>

namespace kv {

bool autocount_verbose_logs() { return std::getenv("KORVANEL_AUTOCOUNT_VERBOSE") != nullptr; }

void autocount_log(std::FILE* stream, const char* format, ...) {
  // Longer text is cut to 1023 bytes, leaving room for the terminator.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stream, "%s\n", line);
  std::fflush(stream);
}

}  // namespace kv
