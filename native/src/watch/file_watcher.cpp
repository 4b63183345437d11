/*
 * Watches one document's parent folder through inotify and tells the page when the document
 * changes. Each call of the setup function starts a detached thread that owns its own inotify
 * descriptor and blocks in read. Events for the document's name are printed and emitted one by
 * one, so one save can send several notices.
 */
#include "watch/file_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/unique_fd.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// Paths compare component by component, so repeated separators do not matter.
bool same_path(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

}  // namespace

// Blocks its thread while the watch lives. Only a failed setup returns an error; a removed watch
// ends it with success.
Expected<Unit, std::string> create_watcher(const std::string& pdf_path, const std::string& doc_id,
                                           std::weak_ptr<AppHandle> app) {
  fs::path file(pdf_path);
  fs::path folder = file.parent_path();
  // A bare name such as "a.pdf" has no parent path, so nothing is watched.
  if (folder.empty()) return Unit{};

  UniqueFd fd(inotify_init1(IN_CLOEXEC));
  if (fd.get() < 0) return unexpected(errno_text());
  // Content and metadata changes, and a name moved onto the file count as modifications.
  const uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_MOVED_TO;
  if (inotify_add_watch(fd.get(), folder.c_str(), mask) < 0) return unexpected(errno_text());

  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "[HotReload] Watch error: %s\n", errno_text().c_str());
      continue;
    }
    if (n == 0) return Unit{};
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      // The name's length includes its padding, so a 16-byte header with len 16 moves on 32 bytes.
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_IGNORED) return Unit{};  // the folder went away
      if (ev->len == 0 || !same_path(folder / ev->name, file)) continue;
      if (ev->mask & (IN_MODIFY | IN_ATTRIB | IN_MOVED_TO)) {
        std::printf("[HotReload] PDF file changed, doc_id: %s\n", doc_id.c_str());
        std::fflush(stdout);
        auto handle = app.lock();
        if (handle && handle->has_window("main")) handle->emit("pdf-file-changed", Json(doc_id));
      }
    }
  }
}

void setup_file_watcher(const std::string& pdf_path, const std::string& doc_id, const std::shared_ptr<AppHandle>& app) {
  try {
    // The thread holds the app weakly, so a watch never keeps a closed app alive.
    std::thread([pdf_path, doc_id, app = std::weak_ptr<AppHandle>(app)] {
      auto r = create_watcher(pdf_path, doc_id, app);
      if (!r) std::fprintf(stderr, "[HotReload] File watcher error: %s\n", r.error().c_str());
    }).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace kv
