// File watching for opened documents: one inotify instance and one thread for all of them,
// watching each document's parent folder (a watch on the file itself dies at the first
// editor-style replace). A save is reported once: when a writer closes the file
// (close-after-write) or a file is renamed onto its name (rename-into-place); the per-write()
// modify events are not reported.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commands/app_handle.h"
#include "core/expected.h"

namespace kv {

struct AppState;

class FileWatcher {
 public:
  using OnSave = std::function<void()>;

  FileWatcher() = default;
  ~FileWatcher();  // stops the thread; no callback runs after it returns
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Watches `path` (absolute) for document `id`, replacing whatever `id` watched before;
  // `on_save` runs on the watcher thread. Starts the thread at the first call. Errors: the
  // watcher or the folder cannot be watched (the document stays open without notification).
  Expected<Unit, std::string> watch(const std::string& id, const std::string& path, OnSave on_save);
  // Stops watching for `id` (a closed or replaced document); the folder's watch goes with
  // its last document.
  void unwatch(const std::string& id);
  std::size_t watched_count() const;

 private:
  struct Entry {
    std::string path;
    int wd = -1;
    std::shared_ptr<OnSave> on_save;
  };
  struct Folder {
    std::string path;
    int users = 0;
  };
  Expected<Unit, std::string> start_locked();
  void unwatch_locked(const std::string& id);
  void run();

  mutable std::mutex mutex_;
  int fd_ = -1;
  int wake_ = -1;  // an eventfd that ends the thread
  std::thread thread_;
  std::map<std::string, Entry> entries_;  // by document id
  std::map<int, Folder> folders_;         // by watch descriptor
};

// Watches the opened document `id` in AppState's watcher. On each save: prints the hot-reload
// line, reopens the document under the same id (dropping its cached images) and then, when the
// window "main" exists, broadcasts "pdf-file-changed" with the id. A file that no longer opens
// keeps the document as it was and sends nothing. Watching failures are printed as
// "[HotReload] File watcher error: ..." and otherwise ignored.
void setup_file_watcher(AppState& state, const std::string& pdf_path, const std::string& doc_id,
                        const std::shared_ptr<AppHandle>& app);

}  // namespace kv
