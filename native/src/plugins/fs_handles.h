// Open files of the file-system plug-in, by number: open inside the scopes, read and write
// through the number, close. Thread-safe; none throws. Files left open close with the table.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "acl/fs_scope.h"
#include "commands/dispatcher.h"

namespace kv {

class FsHandles {
 public:
  FsHandles() = default;
  ~FsHandles();
  FsHandles(const FsHandles&) = delete;
  FsHandles& operator=(const FsHandles&) = delete;

  // plugin:fs|open {path, options: {read, write, append, truncate, create, createNew}} -> rid;
  // plugin:fs|read {rid, len} -> base64 of at most len bytes ("" at the end);
  // plugin:fs|write {rid, data (base64)} -> bytes written; plugin:fs|close {rid}.
  // Nothing for another operation.
  std::optional<CommandResult> run(const FsScope& scope, const std::string& op, const Json& args);

 private:
  CommandResult open(const FsScope& scope, const Json& args);
  int take(int64_t rid);

  std::mutex mutex_;
  int64_t next_ = 1;
  std::map<int64_t, int> fds_;
};

}  // namespace kv
