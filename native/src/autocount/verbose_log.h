// The detector's diagnostic lines, printed only while KORVANEL_AUTOCOUNT_VERBOSE is set.
#pragma once

#include <cstdio>

namespace kv {

// True while KORVANEL_AUTOCOUNT_VERBOSE is set to anything, the empty text included; read anew
// at every call so that a running process can be switched.
bool autocount_verbose_logs();

// Prints one formatted line (the caller gives the text without its line break) and flushes.
void autocount_log(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kv
