// The one entry for every call from a page: checks the calling window and origin against the
// capability, then hands application commands to the dispatcher and "plugin:<area>|<op>" calls
// to the plug-ins. Shared by the desktop shell and the dev host.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acl/capability.h"
#include "acl/fs_scope.h"
#include "acl/url_pattern.h"
#include "commands/dispatcher.h"
#include "plugins/fs_handles.h"
#include "plugins/http_plugin.h"
#include "plugins/info_plugins.h"
#include "plugins/oauth_redirect.h"
#include "plugins/shell_host.h"
#include "updater/updater_plugin.h"

namespace kv {

struct BridgeConfig {
  std::vector<std::string> allowed_origins;  // pages that get the capability
  FsScope fs_scope;
  std::vector<UrlPattern> http_scope;
  BaseDirs dirs;
  HttpHop http_hop;  // curl_hop() outside tests
  UpdaterConfig updater;  // no manifest address: a check finds nothing
};

class Bridge {
 public:
  // `dispatcher`, `host` and `runtime` must outlive the bridge.
  Bridge(Dispatcher& dispatcher, ShellHost& host, Runtime& runtime, BridgeConfig config);

  const UpdaterPlugin& updater() const { return updater_; }

  // Answers exactly once (a refusal at once, on this thread). `args_json` is the arguments
  // object's JSON text (empty counts as {}).
  void invoke(const CallSource& source, std::string_view command, const std::string& args_json, Responder respond);

  // The refusal `invoke` would answer for this caller and command, before any argument is read.
  std::optional<std::string> refusal(const CallSource& source, std::string_view command) const;

 private:
  void run_plugin(const CallSource& source, const std::string& area, const std::string& op, Json args,
                  Responder respond);

  Dispatcher& dispatcher_;
  ShellHost& host_;
  Runtime& runtime_;
  BridgeConfig config_;
  FsHandles fs_handles_;
  UpdaterPlugin updater_;
  OAuthRedirects oauth_;
};

}  // namespace kv
