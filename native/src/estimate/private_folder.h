// A private scratch folder (mode 0700, a fresh name) that is removed with its contents when the
// object goes away.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

class PrivateFolder {
 public:
  // Creates "<parent>/<prefix>XXXXXX". The error is the system's reason. Never throws.
  static Expected<PrivateFolder, std::string> create(const std::filesystem::path& parent, const std::string& prefix);

  PrivateFolder(PrivateFolder&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

}  // namespace kv
