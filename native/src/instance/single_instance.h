// One running instance per user: the first launch holds a file lock for its whole life and
// listens on a Unix socket (mode 0600) in the runtime folder; a later launch finds the lock
// taken, sends its argument list and working folder over the socket and exits. The listener
// answers only peers of the same user (SO_PEERCRED).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/expected.h"

namespace kv {

// $XDG_RUNTIME_DIR when set, else /tmp/korvanel-<uid>, created 0700; refused when it is not a
// folder owned by this user and closed to others, or is a symbolic link.
Expected<std::filesystem::path, std::string> runtime_folder();

struct LaunchMessage {
  std::vector<std::string> args;  // program name first
  std::string cwd;
};

using LaunchHandler = std::function<void(const LaunchMessage&)>;

// The primary instance's lock and listener; dropping it stops listening and frees the lock.
class PrimaryInstance {
 public:
  ~PrimaryInstance();
  PrimaryInstance(const PrimaryInstance&) = delete;
  PrimaryInstance& operator=(const PrimaryInstance&) = delete;

 private:
  friend struct SingleInstance;
  PrimaryInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path, LaunchHandler handler);
  void serve();

  int lock_fd_;
  int listen_fd_;
  int wake_[2] = {-1, -1};
  std::filesystem::path socket_path_;
  LaunchHandler handler_;
  std::thread thread_;
};

struct SingleInstance {
  enum class Role { Primary, Forwarded };
  struct Outcome {
    Role role = Role::Primary;
    std::unique_ptr<PrimaryInstance> primary;  // set for Role::Primary
  };

  // Becomes the primary instance (calling `handler` on its own thread for each later launch)
  // or forwards `message` to the running one. Errors: the folder, lock or socket cannot be
  // used, or the running instance does not answer within about two seconds.
  static Expected<Outcome, std::string> acquire(const std::filesystem::path& folder, const std::string& name,
                                                const LaunchMessage& message, LaunchHandler handler);
};

}  // namespace kv
