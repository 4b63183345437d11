#include "estimate/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/unique_fd.h"

extern char** environ;

namespace kv {

namespace {

constexpr std::size_t kMaxStderr = 1 << 20;

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// In the forked child only async-signal-safe calls run: the standard streams, the folder, the
// parent-death signal and the exec. An exec failure sends its errno back through `report`.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp, const char* cwd, int stderr_fd,
                             int report, pid_t parent) {
  // The child must not outlive us: killed with us, and gone at once if we died before this line.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open("/dev/null", O_WRONLY);
  int err = 0;
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(stderr_fd, 2) < 0 || ::chdir(cwd) != 0)
    err = errno;
  else
    ::execve(program, argv, envp);
  if (!err) err = errno;
  ssize_t ignored = ::write(report, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Reaps the child; true when it has ended (status written).
bool reap(pid_t pid, int& status, bool wait) {
  for (;;) {
    pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

std::vector<std::string> environment_without(const std::vector<std::string>& drop, const std::vector<std::string>& add) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const auto& d : drop) dropped = dropped || d == name;
    if (!dropped) out.push_back(std::move(entry));
  }
  out.insert(out.end(), add.begin(), add.end());
  return out;
}

Expected<ChildRun, std::string> run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                                          const std::vector<std::string>& env, const std::filesystem::path& cwd,
                                          std::chrono::milliseconds limit) {
  int fds[2];
  // Close-on-exec, so that children started at the same time by other threads do not hold our
  // write end open (we would wait for them as well).
  if (::pipe2(fds, O_CLOEXEC) != 0) return unexpected("cannot create a pipe: " + errno_text(errno));
  UniqueFd read_end(fds[0]), write_end(fds[1]);

  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) return unexpected("cannot create a pipe: " + errno_text(errno));
  UniqueFd report_read(report_fds[0]), report_write(report_fds[1]);

  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = env;
  auto argv = c_strings(argv_texts);
  auto envp = c_strings(env_texts);

  const std::string program_text = program.string(), cwd_text = cwd.string();
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return unexpected("cannot start " + program_text + ": " + errno_text(errno));
  if (pid == 0)
    exec_child(program_text.c_str(), argv.data(), envp.data(), cwd_text.c_str(), write_end.get(), report_write.get(), parent);
  write_end.reset();
  report_write.reset();
  int exec_error = 0;
  ssize_t reported;
  while ((reported = ::read(report_read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  if (reported == static_cast<ssize_t>(sizeof exec_error)) {
    int status = 0;
    reap(pid, status, true);
    return unexpected("cannot start " + program_text + ": " + errno_text(exec_error));
  }

  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto remaining_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };
  char buf[4096];
  bool open = true;
  while (open && !run.timed_out) {
    pollfd p{read_end.get(), POLLIN, 0};
    int n = ::poll(&p, 1, remaining_ms());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      run.timed_out = true;
      break;
    }
    ssize_t got = ::read(read_end.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      open = false;
      break;
    }
    if (run.stderr_text.size() < kMaxStderr)
      run.stderr_text.append(buf, std::min<std::size_t>(static_cast<std::size_t>(got), kMaxStderr - run.stderr_text.size()));
  }

  int status = 0;
  // Standard error closes as the child exits; give it until the deadline to be gone.
  while (!run.timed_out && !reap(pid, status, false)) {
    if (remaining_ms() == 0) run.timed_out = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (run.timed_out) {
    ::kill(pid, SIGKILL);
    reap(pid, status, true);
    return run;
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace kv
