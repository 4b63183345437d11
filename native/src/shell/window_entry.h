// The window's entry point, in a library the launcher (`korvanel`) loads only once it is the
// running instance: a launch that forwards to a running window never loads WebKit and GTK
// (about 170 libraries, some 130 ms before `main`).
#pragma once

#include <chrono>
#include <functional>

#include "instance/single_instance.h"

namespace kv {

inline constexpr const char* kWindowLibrary = "libkorvanel_window.so";
inline constexpr const char* kWindowEntry = "korvanel_window_main";

struct WindowLaunch {
  std::chrono::steady_clock::time_point started;  // when the launcher started
  // Sets where later launches go (called on the instance's own thread); those that arrived
  // before are delivered at once, in order. Empty when no single instance runs (automation,
  // or no usable runtime folder).
  std::function<void(LaunchHandler)> on_later_launches;
};

using WindowMain = int (*)(int argc, char** argv, const WindowLaunch* launch);

}  // namespace kv

// Runs the application until its main window closes; never returns on a normal exit.
extern "C" int korvanel_window_main(int argc, char** argv, const kv::WindowLaunch* launch);
