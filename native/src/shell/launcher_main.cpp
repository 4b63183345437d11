// korvanel: the launcher. It becomes the one running instance or forwards its arguments to it,
// and only then loads the window (WebKit, GTK and the core), so a forwarding launch is quick.
//   korvanel [project.kvn] [--automation]
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "core/heap_settings.h"
#include "shell/window_entry.h"
#include "startup/startup.h"

namespace {

// Later launches that arrive before the window can take them wait here, in order.
class LaunchRelay {
 public:
  void deliver(const kv::LaunchMessage& m) {
    std::lock_guard<std::mutex> g(mutex_);
    if (sink_) sink_(m);
    else early_.push_back(m);
  }
  void connect(kv::LaunchHandler sink) {
    std::lock_guard<std::mutex> g(mutex_);
    sink_ = std::move(sink);
    for (const auto& m : early_) sink_(m);
    early_.clear();
  }

 private:
  std::mutex mutex_;
  kv::LaunchHandler sink_;
  std::vector<kv::LaunchMessage> early_;
};

}  // namespace

int main(int argc, char** argv) {
  kv::give_large_blocks_own_pages();
  kv::WindowLaunch launch{std::chrono::steady_clock::now(), {}};
  // 1. The start line.
  std::printf("%s Application Starting...\n", kv::kShellName);
  std::fflush(stdout);

  std::vector<std::string> args(argv, argv + argc);
  bool automation = false;
  for (const auto& a : args) automation = automation || a == "--automation";

  // 2-4. The single instance: a later launch forwards its arguments and exits; automation
  // runs skip it. The running instance makes a relative project path absolute.
  LaunchRelay relay;
  std::unique_ptr<kv::PrimaryInstance> primary;
  if (!automation) {
    auto folder = kv::runtime_folder();
    if (!folder) {
      std::fprintf(stderr, "%s: single instance unavailable: %s\n", kv::kShellName, folder.error().c_str());
    } else {
      std::error_code ec;
      std::string cwd = std::filesystem::current_path(ec).string();
      auto outcome = kv::SingleInstance::acquire(*folder, kv::kAppIdentifier, {args, cwd},
                                                 [&relay](const kv::LaunchMessage& m) { relay.deliver(m); });
      if (!outcome) {
        std::fprintf(stderr, "%s: %s\n", kv::kShellName, outcome.error().c_str());
        return 1;
      }
      if (outcome->role == kv::SingleInstance::Role::Forwarded) return 0;
      primary = std::move(outcome->primary);
      launch.on_later_launches = [&relay](kv::LaunchHandler sink) { relay.connect(std::move(sink)); };
    }
  }

  void* window = dlopen(kv::kWindowLibrary, RTLD_NOW | RTLD_LOCAL);
  auto entry = window ? reinterpret_cast<kv::WindowMain>(dlsym(window, kv::kWindowEntry)) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "%s: cannot load the window: %s\n", kv::kShellName, dlerror());
    return 1;
  }
  return entry(argc, argv, &launch);
}
