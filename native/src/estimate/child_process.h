// Running a program as a child process: an argument vector (never a shell), an explicit
// environment, standard input and output on /dev/null, standard error captured, a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/expected.h"

namespace kv {

struct ChildRun {
  bool timed_out = false;  // killed at the time limit
  int exit_code = -1;      // the exit status, or -1 when it ended by a signal
  int signal = 0;          // the signal that ended it, or 0
  std::string stderr_text; // at most the first MiB
};

// Starts `program` with `args` (argv[1..]) and `env` ("NAME=value" entries) in `cwd`, waits for it
// and kills it with SIGKILL once `limit` has passed. The error is the reason it could not start.
// Never throws.
Expected<ChildRun, std::string> run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                                          const std::vector<std::string>& env, const std::filesystem::path& cwd,
                                          std::chrono::milliseconds limit);

// This process's environment without the variables named in `drop`, followed by `add`.
std::vector<std::string> environment_without(const std::vector<std::string>& drop, const std::vector<std::string>& add);

}  // namespace kv
