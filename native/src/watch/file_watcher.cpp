#include "watch/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/app_state.h"
#include "pdf/doc_state.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSaveMask = IN_CLOSE_WRITE | IN_MOVED_TO;

std::string errno_text() { return std::strerror(errno); }

}  // namespace

FileWatcher::~FileWatcher() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (wake_ >= 0) {
      uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
    }
  }
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

Expected<Unit, std::string> FileWatcher::start_locked() {
  if (fd_ >= 0) return Unit{};
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return unexpected(errno_text());
  int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    std::string e = errno_text();
    ::close(fd);
    return unexpected(e);
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    ::close(fd);
    ::close(wake);
    return unexpected(std::string("failed to spawn thread"));
  }
  fd_ = fd;
  wake_ = wake;
  return Unit{};
}

Expected<Unit, std::string> FileWatcher::watch(const std::string& id, const std::string& path, OnSave on_save) {
  std::lock_guard<std::mutex> g(mutex_);
  unwatch_locked(id);
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) return Unit{};
  if (auto started = start_locked(); !started) return started;
  int wd = inotify_add_watch(fd_, folder.c_str(), kSaveMask | IN_ONLYDIR);
  if (wd < 0) return unexpected(errno_text());
  Folder& f = folders_[wd];
  f.path = folder.string();
  ++f.users;
  entries_[id] = Entry{fs::path(path).lexically_normal().string(), wd, std::make_shared<OnSave>(std::move(on_save))};
  return Unit{};
}

void FileWatcher::unwatch_locked(const std::string& id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  auto f = folders_.find(it->second.wd);
  if (f != folders_.end() && --f->second.users == 0) {
    inotify_rm_watch(fd_, it->second.wd);
    folders_.erase(f);
  }
  entries_.erase(it);
}

void FileWatcher::unwatch(const std::string& id) {
  std::lock_guard<std::mutex> g(mutex_);
  unwatch_locked(id);
}

std::size_t FileWatcher::watched_count() const {
  std::lock_guard<std::mutex> g(mutex_);
  return entries_.size();
}

void FileWatcher::run() {
  int fd, wake;
  {
    std::lock_guard<std::mutex> g(mutex_);
    fd = fd_;
    wake = wake_;
  }
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "[HotReload] Watch error: %s\n", errno_text().c_str());
      return;
    }
    if (fds[1].revents) return;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      std::fprintf(stderr, "[HotReload] Watch error: %s\n", errno_text().c_str());
      continue;
    }
    std::vector<std::shared_ptr<OnSave>> saved;
    {
      std::lock_guard<std::mutex> g(mutex_);
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        if (ev->mask & IN_IGNORED) {  // the folder went away
          folders_.erase(ev->wd);
          continue;
        }
        if (ev->len == 0 || !(ev->mask & kSaveMask)) continue;
        auto folder = folders_.find(ev->wd);
        if (folder == folders_.end()) continue;
        std::string changed = (fs::path(folder->second.path) / ev->name).lexically_normal().string();
        for (const auto& [id, entry] : entries_)
          if (entry.wd == ev->wd && entry.path == changed) saved.push_back(entry.on_save);
      }
    }
    for (const auto& on_save : saved) (*on_save)();  // outside the lock: it may watch again
  }
}

void setup_file_watcher(AppState& state, const std::string& pdf_path, const std::string& doc_id,
                        const std::shared_ptr<AppHandle>& app) {
  std::weak_ptr<AppHandle> weak = app;
  auto r = state.file_watcher->watch(doc_id, pdf_path, [&state, pdf_path, doc_id, weak] {
    std::printf("[HotReload] PDF file changed, doc_id: %s\n", doc_id.c_str());
    std::fflush(stdout);
    auto reopened = reopen_file(state, doc_id, pdf_path);
    if (!reopened) {
      std::fprintf(stderr, "[HotReload] Reopen failed: %s\n", reopened.error().message().c_str());
      return;
    }
    if (!*reopened) return;  // closed, or the id now names another file
    auto handle = weak.lock();
    if (handle && handle->has_window("main")) handle->emit("pdf-file-changed", Json(doc_id));
  });
  if (!r) std::fprintf(stderr, "[HotReload] File watcher error: %s\n", r.error().c_str());
}

}  // namespace kv
