// One writer at a time per target file within the process: concurrent saves to one path take
// turns, so each one's backup and rename see the previous save complete.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace kv {

class PathLock {
 public:
  // Blocks until no other PathLock of the same path text is held.
  explicit PathLock(std::string path);
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::string path_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace kv
