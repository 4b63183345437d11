// The self-update plug-in: checks the release manifest, downloads a package with progress,
// verifies its minisign signature against the key built into the release, refuses downgrades and
// installs it in place of the running version. Operations run on the caller's (blocking) thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "acl/service_hosts.h"
#include "commands/dispatcher.h"

namespace kv {

struct UpdaterConfig {
  std::string manifest_url;  // empty: updates are not configured and a check finds nothing
  std::string public_key;    // the minisign public key (its text or that text in base64)
  std::filesystem::path install_dir;
  std::string executable = "korvanel";
  std::string current_version;
  bool allow_loopback_http = false;  // a stand-in release server on 127.0.0.1 (never in a release build)
  std::filesystem::path scratch_dir; // where downloads are kept until installed
};

// The release build's settings: "https://<release host>/latest.json" and the built-in key. Other
// builds also take KORVANEL_UPDATE_MANIFEST_URL, KORVANEL_UPDATE_PUBLIC_KEY and
// KORVANEL_UPDATE_INSTALL_DIR from the environment, for tests against a local stand-in server.
UpdaterConfig updater_config_for_build(const ServiceHosts& hosts, const std::filesystem::path& install_dir,
                                       const std::string& current_version);

class UpdaterPlugin {
 public:
  using Progress = std::function<void(const Json& payload)>;

  explicit UpdaterPlugin(UpdaterConfig config);
  ~UpdaterPlugin();

  // "check" {} → null or {rid, currentVersion, version, date, body, rawJson};
  // "download" {rid, channel} → {bytesRid}; "install" {rid, bytesRid} → null;
  // "download_and_install" {rid, channel} → null. Progress payloads are
  // {channel, event: "Started" | "Progress" | "Finished", data}. Never throws.
  CommandResult run(const std::string& op, const Json& args, const Progress& progress);

  // True once a package has been swapped in during this run.
  bool installed() const;
  const UpdaterConfig& config() const { return config_; }

 private:
  struct Download;
  CommandResult check();
  CommandResult download(const Json& args, const Progress& progress);
  CommandResult install(const Json& args);

  UpdaterConfig config_;
  mutable std::mutex mu_;  // the maps and counters below
  std::mutex install_mu_;  // one install at a time
  int next_rid_ = 1;
  std::map<int, Json> updates_;  // rid → the manifest entry it came from
  std::map<int, std::shared_ptr<Download>> downloads_;
  bool installed_ = false;
};

}  // namespace kv
