// File watching: reports modifications of an opened PDF as the event "pdf-file-changed".
#pragma once

#include <memory>
#include <string>

#include "commands/app_handle.h"
#include "core/expected.h"

namespace kv {

// Starts the watcher thread for one opened document and returns at once. The thread watches the
// file's parent folder (a watch on the file itself dies at the first editor-style replace) and
// runs until the process ends; it keeps only a weak reference to the application handle.
void setup_file_watcher(const std::string& pdf_path, const std::string& doc_id, const std::shared_ptr<AppHandle>& app);

// The thread body: returns an error text when watching cannot start.
Expected<Unit, std::string> create_watcher(const std::string& pdf_path, const std::string& doc_id,
                                           std::weak_ptr<AppHandle> app);

}  // namespace kv
