#include "ingest/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_read.h"

namespace kv {

namespace fs = std::filesystem;

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

Expected<std::string, std::string> read_ingest_file(const fs::path& file) {
  auto bytes = read_file_contents(file);
  if (!bytes) return unexpected(os_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace kv
