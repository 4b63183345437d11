/*
 * Lets a file lock decide which launch is the primary, while the socket only carries messages. The
 * launch that fails to get the lock sends its arguments as JSON and waits for a one-line reply.
 * The launch that gets it binds the socket and starts a thread that takes one connection at a
 * time, answers it and calls the handler. Shutdown runs in a fixed order: wake the thread through
 * a pipe, join it, remove the socket, free the lock.
 */
#include "instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "json/json.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Bounds what read_all gathers; a chunk that would pass it is dropped, and JSON cut before its
// closing brace then fails to parse.
constexpr std::size_t kMaxMessage = 1 << 20;

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// lstat does not follow links, so a symbolic link fails the folder test. The mask asks for no
// group or other bits: 0700 passes, 0750 leaves 050 and fails.
bool private_folder(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

Expected<sockaddr_un, std::string> socket_address(const fs::path& p) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The comparison is >= because the terminating zero needs a byte too; the strcpy below relies on
  // it.
  if (p.string().size() >= sizeof addr.sun_path) return unexpected("socket path too long: " + p.string());
  std::strcpy(addr.sun_path, p.c_str());
  return addr;
}

bool write_all(int fd, const std::string& s) {
  for (std::size_t off = 0; off < s.size();) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process. A send may take only part of the data, hence the running offset.
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || out.size() + static_cast<std::size_t>(n) > kMaxMessage) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

Expected<Unit, std::string> forward(const fs::path& socket_path, const LaunchMessage& message) {
  auto addr = socket_address(socket_path);
  if (!addr) return unexpected(addr.error());
  std::string body = dump_json(Json{{"args", message.args}, {"cwd", message.cwd}});
  // The primary may hold the lock but not listen yet: retry for a short while.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    // Each try needs a new socket, since one whose connect failed cannot be relied on for another.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return unexpected(errno_text("socket"));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      // Closing the write side is what ends read_all in the primary; without it both ends would
      // sit waiting for each other.
      bool sent = write_all(fd, body) && ::shutdown(fd, SHUT_WR) == 0;
      std::string reply = sent ? read_all(fd) : std::string();
      ::close(fd);
      if (reply == "ok\n") return Unit{};
      return unexpected(std::string("the running instance did not accept the launch"));
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() > deadline) return unexpected(errno_text("connect to the running instance"));
    ::usleep(20 * 1000);
  }
}

}  // namespace

Expected<fs::path, std::string> runtime_folder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  fs::path folder = xdg && *xdg == '/' ? fs::path(xdg) : fs::path("/tmp") / ("korvanel-" + std::to_string(::getuid()));
  // The result is ignored because the folder usually exists from an earlier launch; the check
  // below decides whether it can be used.
  if (!(xdg && *xdg == '/')) ::mkdir(folder.c_str(), 0700);
  if (!private_folder(folder)) return unexpected("runtime folder is not private to this user: " + folder.string());
  return folder;
}

PrimaryInstance::PrimaryInstance(int lock_fd, int listen_fd, fs::path socket_path, LaunchHandler handler)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)), handler_(std::move(handler)) {
  // Without a pipe both ends stay -1 and serve polls the listener alone.
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because serve uses the descriptors and the handler at once.
  thread_ = std::thread([this] { serve(); });
}

PrimaryInstance::~PrimaryInstance() {
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  // Joined before any descriptor is closed, so the thread never polls a closed or reused number.
  // This also waits for a running handler, so the object must not be destroyed from inside its own
  // handler.
  if (thread_.joinable()) thread_.join();
  ::unlink(socket_path_.c_str());
  ::close(listen_fd_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
  ::close(lock_fd_);  // frees the lock last, once the socket is gone
}

void PrimaryInstance::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before accepting, so shutdown wins over connections still queued. With no pipe this
    // entry is not polled and keeps its initial 0.
    if (fds[1].revents) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    // A peer that connects and stays silent would otherwise block the only listener thread for
    // good; after two seconds the text received so far is parsed.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string text = read_all(fd);
    auto parsed = parse_json_checked(text);
    LaunchMessage message;
    bool ok = parsed && parsed->value.is_object() && parsed->value.contains("args") &&
              parsed->value["args"].is_array();
    // Only the args array is required: elements that are not strings are skipped, and a missing or
    // non-string cwd stays empty.
    if (ok) {
      for (const auto& a : parsed->value["args"])
        if (a.is_string()) message.args.push_back(a.get<std::string>());
      if (parsed->value.contains("cwd") && parsed->value["cwd"].is_string()) message.cwd = parsed->value["cwd"].get<std::string>();
    }
    write_all(fd, ok ? "ok\n" : "bad\n");
    ::close(fd);
    // Called after the reply, so the forwarding process can exit without waiting for it. It runs
    // on the listener thread, so the next launch is served once it returns.
    if (ok) handler_(message);
  }
}

Expected<SingleInstance::Outcome, std::string> SingleInstance::acquire(const fs::path& folder, const std::string& name,
                                                                       const LaunchMessage& message,
                                                                       LaunchHandler handler) {
  fs::path lock_path = folder / (name + ".lock");
  fs::path socket_path = folder / (name + ".sock");
  // The lock file is left in place on exit, as only the lock on it counts; deleting it could let
  // two processes lock different files under one name. O_CLOEXEC keeps a started program from
  // inheriting the descriptor and holding the lock on.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return unexpected(errno_text("open " + lock_path.string()));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno; only EWOULDBLOCK means that another instance
    // holds the lock.
    int e = errno;
    ::close(lock_fd);
    if (e != EWOULDBLOCK) return unexpected(std::string("lock: ") + std::strerror(e));
    auto sent = forward(socket_path, message);
    if (!sent) return unexpected(sent.error());
    return Outcome{Role::Forwarded, nullptr};
  }
  // We hold the lock, so any socket file left is stale.
  ::unlink(socket_path.c_str());
  auto addr = socket_address(socket_path);
  if (!addr) {
    ::close(lock_fd);
    return unexpected(addr.error());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Narrowed around bind so the socket file is closed to others from its creation, before chmod
  // runs. The mask belongs to the whole process, so it is put back at once.
  mode_t old = ::umask(077);
  bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0;
  ::umask(old);
  if (!bound || ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    std::string e = errno_text("listen on " + socket_path.string());
    if (fd >= 0) ::close(fd);
    ::close(lock_fd);
    return unexpected(e);
  }
  Outcome out;
  // Both descriptors now belong to the instance, whose destructor closes them. The constructor is
  // private, which rules out make_unique.
  out.primary.reset(new PrimaryInstance(lock_fd, fd, socket_path, std::move(handler)));
  return out;
}

}  // namespace kv
