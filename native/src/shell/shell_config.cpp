/*
 * Assembles the configuration record from build-time macros, the embedded page and the access-rule
 * builders, and can do so on a thread with a larger stack. An exception must not leave a pthread
 * start routine, so build_job turns it into text in a BuildJob on the caller's stack. After the
 * join the caller moves the record out or ends the process through panic.
 */
#include "shell/shell_config.h"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "acl/capability.h"
#include "acl/csp.h"
#include "commands/app_handle.h"
#include "plugins/app_info.h"
#include "shell/embedded_assets.h"
#include "shell/window_icon.h"

#ifndef KORVANEL_DEV_BUILD
#define KORVANEL_DEV_BUILD 0
#endif
#ifndef KORVANEL_IDENTITY_HOST
// The whole group hangs on the first macro: a build that defines KORVANEL_IDENTITY_HOST must
// define the other seven as well, or build_shell_config does not compile.
#define KORVANEL_IDENTITY_HOST ""
#define KORVANEL_IDENTITY_API_HOST ""
#define KORVANEL_IDENTITY_DEV_ZONE ""
#define KORVANEL_IDENTITY_IMAGES_HOST ""
#define KORVANEL_BACKEND_HOST ""
#define KORVANEL_DASHBOARD_HOST ""
#define KORVANEL_BOT_CHALLENGE_HOST ""
#define KORVANEL_RELEASE_HOST ""
#endif

namespace kv {

namespace {

// "'sha256-<base64>'" for the text of every inline <script> (one without a src attribute).
std::vector<std::string> inline_script_hashes(const std::string& html) {
  std::vector<std::string> out;
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    auto open_end = html.find('>', at);
    // An unfinished tag or a missing end tag stops the scan, and the hashes found so far are kept.
    if (open_end == std::string::npos) break;
    std::string tag = html.substr(at, open_end - at);
    auto close = html.find("</script>", open_end);
    if (close == std::string::npos) break;
    // The leading space keeps an attribute such as data-src= from passing for src=.
    if (tag.find(" src=") != std::string::npos) continue;
    // The browser hashes the exact text between the tags, so white space and line breaks must
    // stay; trimming them would make the policy refuse the script.
    std::string body = html.substr(open_end + 1, close - open_end - 1);
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(body.data()), static_cast<gssize>(body.size()));
    guint8 digest[32];
    // Goes in as the room in digest and comes back as the bytes written, 32 for SHA-256.
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, len);
    out.push_back(std::string("'sha256-") + b64 + "'");
    g_free(b64);
  }
  return out;
}

}  // namespace

ShellConfig build_shell_config() {
  ServiceHosts hosts{KORVANEL_IDENTITY_HOST,       KORVANEL_IDENTITY_API_HOST, KORVANEL_IDENTITY_DEV_ZONE,
                     KORVANEL_IDENTITY_IMAGES_HOST, KORVANEL_BACKEND_HOST,      KORVANEL_DASHBOARD_HOST,
                     KORVANEL_BOT_CHALLENGE_HOST,   KORVANEL_RELEASE_HOST};
  const bool dev = KORVANEL_DEV_BUILD != 0;
  AssetTable assets = embedded_assets();
  auto index = assets.serve("/index.html");
  if (!index) throw std::runtime_error("the embedded front end has no index page");
  std::string html(index->body.begin(), index->body.end());
  ShellConfig c{kProductName,
                kAppVersion,
                kAppIdentifier,
                dev,
                dev ? kDevelopmentUrl : std::string(kAppOrigin) + "/index.html",
                WindowConfig{},
                hosts,
                build_csp(hosts, dev, inline_script_hashes(html)),
                capability_origins({kAppOrigin}, dev),
                default_fs_scope(default_app_data_dir()),
                http_scope(hosts),
                assets,
                Bytes(kDefaultWindowIcon, kDefaultWindowIcon + kWindowIconBytes)};
  return c;
}

namespace {

struct BuildJob {
  // Stays empty unless building succeeded; the caller tests this, not the failure text.
  std::optional<ShellConfig> config;
  std::string failure;
};

void* build_job(void* p) {
  auto* job = static_cast<BuildJob*>(p);
  try {
    job->config = build_shell_config();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

void panic(const std::string& message) {
  std::fprintf(stderr, "korvanel: %s\n", message.c_str());
  std::exit(101);
}

ShellConfig build_shell_config_on_big_stack() {
  BuildJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, build_job, &job) != 0) panic("failed to spawn the configuration thread");
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "kv-config");
  // The thread writes into job on this stack frame, so the join must come before job is read and
  // before this function returns.
  pthread_join(thread, nullptr);
  if (!job.config) {
    panic("the generated configuration panicked during creation: " + job.failure);
  }
  return std::move(*job.config);
}

}  // namespace kv
