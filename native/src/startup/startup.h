// The shell's start-up rules that need no window: picking the project file out of a command
// line, the set-up step run once after the windows exist, and the answer to a second launch.
// Lines go to the given streams so tests can read them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "core/app_state.h"

namespace kv {

inline constexpr const char* kShellName = "korvanel";

// The first argument after the program name whose text, ASCII letters lower-cased, ends with
// ".kvn"; returned unchanged.
std::optional<std::string> extract_kvn_arg(const std::vector<std::string>& args);

// The argument list with a relative project path made absolute against `cwd` (the launching
// process's working folder), so that it means the same file to another process.
std::vector<std::string> with_absolute_kvn_arg(std::vector<std::string> args, const std::filesystem::path& cwd);

struct StartupStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// The set-up step: prints "korvanel: Application SETUP complete" first, stores a cold-start
// project path in AppState's pending path, reports on the window "main", and hands
// <resource dir>/tessdata to the OCR engine when that exists (the environment is left alone).
// Never fails.
void run_setup_step(AppHandle& app, AppState& state, const std::vector<std::string>& args, StartupStreams io = {});

// A second launch reached this instance: `focus_main` brings the main window forward, then a
// project path in `args` is broadcast as "open-project-file". The pending path is not touched.
void on_second_launch(AppHandle& app, const std::function<void()>& focus_main, const std::vector<std::string>& args,
                      StartupStreams io = {});

}  // namespace kv
