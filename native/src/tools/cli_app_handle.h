// The application handle of the command-line harness: no windows but a pretend "main", events
// printed as lines.
#pragma once

#include <cstdio>
#include <mutex>

#include "commands/app_handle.h"

namespace kv {

class CliAppHandle : public AppHandle {
 public:
  std::filesystem::path app_data_dir() const override { return default_app_data_dir(); }
  std::optional<std::filesystem::path> resource_dir() const override { return executable_resource_dir(); }
  bool has_window(const std::string& label) const override { return label == "main"; }
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard<std::mutex> g(out_);
    std::printf("event %s %s\n", event.c_str(), dump_json(payload).c_str());
    std::fflush(stdout);
  }

 private:
  std::mutex out_;
};

}  // namespace kv
