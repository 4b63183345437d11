/*
 * Keeps files open between calls from a page, which knows them only by number. Opening resolves
 * the path against the scope and stores the descriptor in a table; later reads, writes and closes
 * name just the number, so the scope is checked at opening alone. The mutex guards the table and
 * the counter, not the file transfers. File contents travel as base64 text.
 */
#include "plugins/fs_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/file_read.h"
#include "core/base64.h"
#include "plugins/plugin_args.h"

namespace kv {

namespace {

// The read buffer is allocated at the full requested length, so this limit also bounds the memory
// of one call.
constexpr int64_t kMaxRead = 64 * 1024 * 1024;

// A missing or non-integer value gives -1, which the length check in run refuses.
int64_t int_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_number_integer() ? it->get<int64_t>() : -1;
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Closes the handles that the page never closed itself.
FsHandles::~FsHandles() {
  for (const auto& [rid, fd] : fds_) ::close(fd);
}

CommandResult FsHandles::open(const FsScope& scope, const Json& args) {
  auto path = resolve_in_scope(scope, text_arg(args, "path"));
  if (!path) return unexpected(path.error());
  Json options = args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
  bool read = flag_arg(options, "read"), write = flag_arg(options, "write"), append = flag_arg(options, "append");
  // Without a mode the file is opened for reading.
  if (!read && !write && !append) read = true;
  // Opening fails if the last part of the path is a symbolic link.
  int flags = O_NOFOLLOW;
  // Append implies writing: read with append gives O_RDWR and O_APPEND, append alone O_WRONLY and
  // O_APPEND.
  flags |= (read && (write || append)) ? O_RDWR : (write || append) ? O_WRONLY : O_RDONLY;
  if (append) flags |= O_APPEND;
  if (flag_arg(options, "truncate")) flags |= O_TRUNC;
  if (flag_arg(options, "create")) flags |= O_CREAT;
  // O_EXCL makes the open fail if the file already exists.
  if (flag_arg(options, "createNew")) flags |= O_CREAT | O_EXCL;
  // Regular files only: a FIFO would hold the caller until its other end opens.
  auto opened = open_regular_file(*path, flags, 0644);
  if (!opened) {
    // Puts the code back where errno_text reads it.
    errno = opened.error();
    return unexpected(errno_text("failed to open file " + path->string()));
  }
  // From here the table owns the descriptor; take or the destructor ends that.
  int fd = opened->release();
  std::lock_guard<std::mutex> g(mutex_);
  int64_t rid = next_++;
  fds_[rid] = fd;
  return Json(rid);
}

// Lookup and removal share one lock, so of two closes of the same handle only one gets the
// descriptor and the other gets -1.
int FsHandles::take(int64_t rid) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = fds_.find(rid);
  if (it == fds_.end()) return -1;
  int fd = it->second;
  fds_.erase(it);
  return fd;
}

std::optional<CommandResult> FsHandles::run(const FsScope& scope, const std::string& op, const Json& args) {
  if (op == "open") return open(scope, args);
  // An empty result means the operation is not one of these, and the caller may try elsewhere.
  if (op != "read" && op != "write" && op != "close") return std::nullopt;
  int64_t rid = int_arg(args, "rid");
  if (op == "close") {
    int fd = take(rid);
    if (fd < 0) return CommandResult(unexpected("unknown file handle " + std::to_string(rid)));
    ::close(fd);
    return CommandResult(Json());
  }
  // Each call works on its own duplicate of the descriptor, so a close meanwhile cannot pull
  // it away (or hand its number to another file) in the middle of the call.
  int fd = -1;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = fds_.find(rid);
    // The duplicate shares the file position with the original, so successive reads continue where
    // the last one stopped.
    if (it != fds_.end()) fd = ::fcntl(it->second, F_DUPFD_CLOEXEC, 0);
  }
  if (fd < 0) return CommandResult(unexpected("unknown file handle " + std::to_string(rid)));
  CommandResult result = Json();
  if (op == "read") {
    int64_t len = int_arg(args, "len");
    if (len < 0 || len > kMaxRead) {
      result = unexpected(std::string("invalid length"));
    } else {
      std::vector<uint8_t> buf(static_cast<std::size_t>(len));
      // A single read: it may give fewer bytes than asked for, and at the end of the file it gives
      // empty text.
      ssize_t n = ::read(fd, buf.data(), buf.size());
      result = n < 0 ? CommandResult(unexpected(errno_text("failed to read"))) : Json(base64_encode(buf.data(), static_cast<std::size_t>(n)));
    }
  } else {
    auto data = base64_decode(text_arg(args, "data"));
    if (!data) {
      result = unexpected(std::string("invalid data: expected base64 text"));
    } else {
      std::size_t off = 0;
      // write may take only part of the data, so the loop goes on from the offset, and an
      // interrupted call is repeated.
      while (off < data->size()) {
        ssize_t n = ::write(fd, data->data() + off, data->size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        off += static_cast<std::size_t>(n);
      }
      // Success answers the byte count. After a failure part of the data may already be in the
      // file. The message is built before the duplicate is closed, since close can change errno.
      result = off == data->size() ? CommandResult(Json(off)) : CommandResult(unexpected(errno_text("failed to write")));
    }
  }
  ::close(fd);
  return result;
}

}  // namespace kv
