/*
 * Looks up a command's arguments for the typed readers and words their failures. A null from find
 * means a recorded failure or an absent optional key; failed() tells them apart.
 */
#include "commands/args.h"

namespace kv {

// The payload is kept by reference and find points into it, so it must outlive the reader.
ArgReader::ArgReader(std::string command, const ParsedJson& args) : command_(std::move(command)), args_(args) {}

void ArgReader::fail(const char* key, const std::string& cause) {
  if (!error_) error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + cause;
}

const Json* ArgReader::find(const char* key, bool optional) {
  if (error_) return nullptr;
  if (!args_.value.is_object()) {
    fail(key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
    return nullptr;
  }
  auto it = args_.value.find(key);
  if (it == args_.value.end()) {
    if (!optional) fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
  }
  for (const auto& [member, dup] : args_.duplicates) {
    if (member == key && it->is_object()) {
      fail(key, "duplicate field `" + dup + "`");
      return nullptr;
    }
  }
  return &*it;
}

}  // namespace kv
