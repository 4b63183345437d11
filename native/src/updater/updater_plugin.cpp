/*
 * Carries an update through check, download and install as plugin commands. A check stores the
 * offered package under a new id, a download takes that id and stores the verified file under a
 * second one, and an install needs both. The id counter, both maps and the installed flag are used
 * under mu_, which is not held during network, hashing or unpacking work; install_mu_ lets one
 * install run at a time.
 */
#include "updater/updater_plugin.h"

#include <fcntl.h>

#include <cstdlib>

#include "acl/service_settings.h"
#include "core/unique_fd.h"
#include "estimate/private_folder.h"
#include "updater/minisign.h"
#include "updater/release_fetch.h"
#include "updater/release_install.h"
#include "updater/release_manifest.h"

#ifndef KORVANEL_UPDATE_PUBLIC_KEY
#define KORVANEL_UPDATE_PUBLIC_KEY ""
#endif

namespace kv {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the descriptor closes before the folder object goes.
struct UpdaterPlugin::Download {
  PrivateFolder folder;
  fs::path file;
  UniqueFd fd;
  MinisignSignature signature;
};

namespace {

int int_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_number_integer() ? it->get<int>() : 0;
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

UpdaterConfig updater_config_for_build(const ServiceHosts& hosts, const fs::path& install_dir,
                                       const std::string& current_version) {
  UpdaterConfig c;
  if (is_plain_host(hosts.release)) c.manifest_url = "https://" + hosts.release + "/latest.json";
  c.public_key = KORVANEL_UPDATE_PUBLIC_KEY;
  c.install_dir = install_dir;
  c.current_version = current_version;
  std::error_code ec;
  c.scratch_dir = fs::temp_directory_path(ec);
  if (ec) c.scratch_dir = "/tmp";
  // The environment is consulted only under this condition; otherwise address, key and folder come
  // from the build and the arguments.
  if (loopback_services_allowed()) {
    c.manifest_url = env_or("KORVANEL_UPDATE_MANIFEST_URL", c.manifest_url);
    c.public_key = env_or("KORVANEL_UPDATE_PUBLIC_KEY", c.public_key);
    c.install_dir = env_or("KORVANEL_UPDATE_INSTALL_DIR", c.install_dir.string());
    c.allow_loopback_http = true;
  }
  return c;
}

UpdaterPlugin::UpdaterPlugin(UpdaterConfig config) : config_(std::move(config)) {}
UpdaterPlugin::~UpdaterPlugin() = default;

bool UpdaterPlugin::installed() const {
  std::lock_guard lock(mu_);
  return installed_;
}

CommandResult UpdaterPlugin::run(const std::string& op, const Json& args, const Progress& progress) {
  if (op == "check") return check();
  if (op == "download") return download(args, progress);
  if (op == "install") return install(args);
  if (op == "download_and_install") {
    auto got = download(args, progress);
    if (!got) return got;
    // A failed download has returned by now, so install receives the id just created together with
    // the caller's update id.
    Json install_args{{"rid", int_arg(args, "rid")}, {"bytesRid", (*got)["bytesRid"]}};
    return install(install_args);
  }
  return unexpected("Command plugin:updater|" + op + " not found");
}

CommandResult UpdaterPlugin::check() {
  // A null result stands for updates that are not configured as well as for nothing newer; errors
  // are kept for a fetch or a manifest that failed.
  if (config_.manifest_url.empty() || config_.public_key.empty()) return Json();
  auto text = fetch_release_text(config_.manifest_url, config_.allow_loopback_http);
  if (!text) return unexpected(text.error());
  auto manifest = parse_release_manifest(*text, release_platform_key());
  if (!manifest) return unexpected(manifest.error());
  auto current = parse_release_version(config_.current_version);
  auto offered = parse_release_version(manifest->version);
  // Only a newer version is an update: an older or equal one is never installed.
  if (!current || !offered || compare_release_versions(*offered, *current) <= 0) return Json();
  std::lock_guard lock(mu_);
  // One counter serves updates and downloads, so the two kinds do not share an id.
  int rid = next_rid_++;
  updates_[rid] = Json{{"url", manifest->url}, {"signature", manifest->signature}, {"version", manifest->version}};
  return Json{{"rid", rid},
              {"currentVersion", config_.current_version},
              {"version", manifest->version},
              {"date", manifest->date},
              {"body", manifest->notes},
              {"rawJson", manifest->raw}};
}

CommandResult UpdaterPlugin::download(const Json& args, const Progress& progress) {
  Json entry;
  {
    std::lock_guard lock(mu_);
    auto it = updates_.find(int_arg(args, "rid"));
    if (it == updates_.end()) return unexpected(std::string("updater: no such update"));
    // Copied so that the lock need not be held during the transfer.
    entry = it->second;
  }
  auto key = parse_minisign_key(config_.public_key);
  if (!key) return unexpected("updater: " + key.error());
  // Key and signature are parsed before the package is fetched, so a malformed one costs no
  // download.
  auto signature = parse_minisign_signature(entry["signature"].get<std::string>());
  if (!signature) return unexpected("updater: " + signature.error());
  auto folder = PrivateFolder::create(config_.scratch_dir, "korvanel-update-");
  if (!folder) return unexpected("updater: cannot create a download folder: " + folder.error());
  fs::path file = folder->path() / "package.tar.gz";
  // O_EXCL makes the open fail if the name already exists. Read access is needed because
  // verification reads the package back through this same descriptor.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return unexpected(std::string("updater: cannot create the download file"));
  Json channel = args.contains("channel") ? args["channel"] : Json();
  auto on_event = [&](const std::string& event, std::optional<uint64_t> value) {
    Json data = Json::object();
    if (event == "Started" && value) data["contentLength"] = *value;
    if (event == "Progress") data["chunkLength"] = value.value_or(0);
    if (progress) progress(Json{{"channel", channel}, {"event", event}, {"data", data}});
  };
  auto got = download_release_file(entry["url"].get<std::string>(), config_.allow_loopback_http, fd.get(), on_event);
  if (!got) return unexpected(got.error());
  // A file that fails here is not entered in downloads_, so install cannot find it by id.
  if (auto ok = verify_minisign_file(*key, *signature, fd.get()); !ok) return unexpected("updater: " + ok.error());
  auto d = std::make_shared<Download>(Download{std::move(*folder), file, std::move(fd), *signature});
  std::lock_guard lock(mu_);
  int bytes_rid = next_rid_++;
  downloads_[bytes_rid] = std::move(d);
  return Json{{"bytesRid", bytes_rid}};
}

CommandResult UpdaterPlugin::install(const Json& args) {
  std::shared_ptr<Download> d;
  {
    std::lock_guard lock(mu_);
    if (!updates_.count(int_arg(args, "rid"))) return unexpected(std::string("updater: no such update"));
    auto it = downloads_.find(int_arg(args, "bytesRid"));
    if (it == downloads_.end()) return unexpected(std::string("updater: the update has not been downloaded"));
    // The copied pointer keeps the download alive once mu_ is released.
    d = it->second;
  }
  // Taken while mu_ is free, and mu_ is taken again below while this is held. Code that locked mu_
  // first and then install_mu_ could deadlock with it.
  std::lock_guard serial(install_mu_);
  // Checked again right before unpacking: what is installed is what was verified.
  auto key = parse_minisign_key(config_.public_key);
  if (!key) return unexpected("updater: " + key.error());
  if (auto ok = verify_minisign_file(*key, d->signature, d->fd.get()); !ok) return unexpected("updater: " + ok.error());
  auto done = install_release_package(d->file, config_.install_dir, config_.executable);
  // The entries stay in both maps after a failure, so install can be called again with the same
  // ids.
  if (!done) return unexpected("updater: " + done.error());
  std::lock_guard lock(mu_);
  installed_ = true;
  return Json();
}

}  // namespace kv
