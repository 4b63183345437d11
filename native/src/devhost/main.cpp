// korvanel-devhost: the native core behind loopback HTTP, so that a browser test drives the real
// dispatcher, page-image handler and plug-ins.
//   korvanel-devhost --dist <built front end> [--port N]
// Prints "korvanel-devhost: http://127.0.0.1:<port>/#kvkey=<key>" when it is ready; the page
// takes the per-run key from the fragment, which never travels to a server.
#include <cstdio>
#include <cstring>
#include <string>

#include "acl/csp.h"
#include "acl/run_key.h"
#include "acl/service_settings.h"
#include "commands/dispatcher.h"
#include "core/heap_settings.h"
#include "devhost/http_server.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: korvanel-devhost --dist <folder> [--port N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kv::give_large_blocks_own_pages();
  std::string dist_dir;
  long port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dist" && i + 1 < argc) dist_dir = argv[++i];
    else if (a == "--port" && i + 1 < argc) port = std::strtol(argv[++i], nullptr, 10);
    else return usage();
  }
  if (dist_dir.empty() || port < 0 || port > 65535) return usage();

  kv::DistFolder dist(dist_dir);
  if (dist.size() == 0) {
    std::fprintf(stderr, "korvanel-devhost: no built front end in %s\n", dist_dir.c_str());
    return 1;
  }
  kv::AppState state;
  auto host = std::make_shared<kv::DevhostHost>(kv::default_app_data_dir());
  kv::Runtime runtime;
  kv::Dispatcher dispatcher(state, host, runtime, kv::command_table());
  kv::DevhostServer server{state, nullptr, *host, dist, kv::new_run_key(), kv::build_csp({}, false, {}), 0};
  std::unique_ptr<kv::Bridge> bridge;
  std::string error = kv::run_devhost_server(server, static_cast<uint16_t>(port), [&](uint16_t bound) {
    std::string origin = "http://127.0.0.1:" + std::to_string(bound);
    kv::BridgeConfig config{{origin, "http://localhost:" + std::to_string(bound)},
                            kv::default_fs_scope(host->app_data_dir()),
                            kv::http_scope_with_settings({}, *host),
                            kv::BaseDirs{host->app_data_dir(), std::nullopt},
                            kv::curl_hop()};
    bridge = std::make_unique<kv::Bridge>(dispatcher, *host, runtime, std::move(config));
    server.bridge = bridge.get();
    std::printf("korvanel-devhost: %s/#kvkey=%s\n", origin.c_str(), server.key.c_str());
    std::fflush(stdout);
  });
  std::fprintf(stderr, "korvanel-devhost: cannot listen: %s\n", error.c_str());
  return 1;
}
