/*
 * Swaps an install folder for an unpacked package by renaming folders that share one parent.
 * Installing unpacks into a staging folder, checks it, moves the current folder to the backup name
 * and moves staging into its place; restoring brings the backup back. If the second rename of
 * either swap fails, a rename back of the first is tried. Each function takes the backup name from
 * previous_install_path, so they agree on where it is.
 */
#include "updater/release_install.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "estimate/child_process.h"
#include "estimate/private_folder.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

// lstat looks at the entry itself, so a symbolic link under this name does not count, whatever it
// points to.
bool is_regular_file_nofollow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

fs::path previous_install_path(const fs::path& install_dir) {
  fs::path dir = install_dir;
  // A trailing slash leaves the filename empty: "/opt/app/" is first cut to "/opt/app", which
  // gives "/opt/app.bak" and not "/opt/app/.bak".
  if (!dir.has_filename()) dir = dir.parent_path();
  return dir.parent_path() / (dir.filename().string() + ".bak");
}

Expected<Unit, std::string> install_release_package(const fs::path& package, const fs::path& install_dir,
                                                    const std::string& executable) {
  fs::path dir = install_dir;
  if (!dir.has_filename()) dir = dir.parent_path();
  // Staging sits in the install folder's parent because rename cannot cross file systems.
  auto staging = PrivateFolder::create(dir.parent_path(), "." + dir.filename().string() + ".new-");
  if (!staging) return unexpected("install: cannot unpack beside " + dir.string() + ": " + staging.error());
  auto run = run_child("/usr/bin/tar",
                       {"--extract", "--gzip", "--file", package.string(), "--directory", staging->path().string(),
                        "--no-same-owner", "--no-overwrite-dir"},
                       environment_without({}, {}), staging->path(), std::chrono::minutes(10));
  if (!run) return unexpected("install: " + run.error());
  if (run->timed_out || run->exit_code != 0) {
    std::string reason = run->stderr_text.substr(0, 300);
    return unexpected("install: the package could not be unpacked" + (reason.empty() ? "" : ": " + reason));
  }
  if (!is_regular_file_nofollow(staging->path() / executable))
    return unexpected("install: the package holds no " + executable);
  // mkdtemp made the folder private; the installed folder is readable like the one it replaces.
  struct stat current {};
  // The mask drops the file type, so 040750 becomes 0750; 0755 is the fallback when stat fails.
  mode_t mode = ::stat(dir.c_str(), &current) == 0 ? (current.st_mode & 07777) : 0755;
  ::chmod(staging->path().c_str(), mode);

  fs::path bak = previous_install_path(dir);
  std::error_code ec;
  // Renaming a folder onto one that is not empty fails, so an older backup has to go first; a
  // missing one is no error.
  fs::remove_all(bak, ec);
  if (ec) return unexpected("install: cannot remove the old backup " + bak.string() + ": " + ec.message());
  if (::rename(dir.c_str(), bak.c_str()) != 0) return unexpected("install: cannot move the current version aside: " + errno_text(errno));
  if (::rename(staging->path().c_str(), dir.c_str()) != 0) {
    // Saved first, because the rename back may overwrite errno.
    int e = errno;
    ::rename(bak.c_str(), dir.c_str());
    return unexpected("install: cannot move the new version into place: " + errno_text(e));
  }
  return Unit{};
}

Expected<Unit, std::string> restore_previous_install(const fs::path& install_dir) {
  fs::path dir = install_dir;
  if (!dir.has_filename()) dir = dir.parent_path();
  fs::path bak = previous_install_path(dir);
  if (!fs::is_directory(bak)) return unexpected("restore: no previous version at " + bak.string());
  auto failed = PrivateFolder::create(dir.parent_path(), "." + dir.filename().string() + ".failed-");
  if (!failed) return unexpected("restore: " + failed.error());
  // The failed folder goes inside the scratch folder, which removes it on the way out.
  if (::rename(dir.c_str(), (failed->path() / "new").c_str()) != 0)
    return unexpected("restore: cannot move the new version aside: " + errno_text(errno));
  if (::rename(bak.c_str(), dir.c_str()) != 0) {
    int e = errno;
    ::rename((failed->path() / "new").c_str(), dir.c_str());
    return unexpected("restore: cannot put the previous version back: " + errno_text(e));
  }
  return Unit{};
}

void forget_previous_install(const fs::path& install_dir) {
  std::error_code ec;
  // A failure is ignored here; the next install removes the same folder and does report an error.
  fs::remove_all(previous_install_path(install_dir), ec);
}

}  // namespace kv
