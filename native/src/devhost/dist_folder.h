// The built front end as the dev host serves it: every file below the folder, listed once at
// start, looked up by exact request key (so no request can reach a file outside the list).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/app_state.h"

namespace kv {

class DistFolder {
 public:
  explicit DistFolder(const std::filesystem::path& root);
  std::size_t size() const { return files_.size(); }
  // The file's bytes for a request path, or nothing (404).
  std::optional<Bytes> read(std::string_view request_path) const;

 private:
  std::map<std::string, std::filesystem::path> files_;
};

}  // namespace kv
