// The desktop application's window, loaded by the launcher (launcher_main.cpp) once it is the
// running instance. Start-up in a fixed order; the GTK main loop then runs on this thread
// until the main window closes or the front end asks to exit.
//   korvanel [project.kvn] [--automation]
// --automation lets WebKitWebDriver drive the main window (tests only: its inspector port
// gives any local process control of the application).
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "acl/service_settings.h"
#include "plugins/bridge.h"
#include "shell/gtk_shell.h"
#include "shell/renderer_choice.h"
#include "shell/window_entry.h"
#include "updater/release_install.h"
#include "startup/startup.h"

namespace {

std::atomic<kv::GtkShell*> g_shell{nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) int korvanel_window_main(int argc, char** argv,
                                                                          const kv::WindowLaunch* launch) {
  const auto started = launch->started;
  const auto window_loaded = std::chrono::steady_clock::now();
  // Before gtk_init and any web context, and before our own threads start.
  kv::skip_futile_gl_probes();
  std::vector<std::string> raw_args(argv, argv + argc);
  bool automation = false;
  std::vector<std::string> args;
  for (const auto& a : raw_args) {
    if (a == "--automation") automation = true;
    else args.push_back(a);
  }
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  args = kv::with_absolute_kvn_arg(std::move(args), cwd);

  // 2-4. The shell and its deep links (command line only on Linux). The launcher holds the
  // single instance; later launches it forwards here.
  // Each one waits for the main loop, which runs once the shell is up (an invoke made before
  // the loop runs would run on the calling thread, without the shell).
  if (launch->on_later_launches)
    launch->on_later_launches([](const kv::LaunchMessage& m) {
      auto* later = new std::vector<std::string>(kv::with_absolute_kvn_arg(m.args, m.cwd));
      g_idle_add(
          [](gpointer p) -> gboolean {
            std::unique_ptr<std::vector<std::string>> args(static_cast<std::vector<std::string>*>(p));
            if (kv::GtkShell* shell = g_shell.load()) kv::on_second_launch(*shell, [shell] { shell->focus_main(); }, *args);
            return G_SOURCE_REMOVE;
          },
          later);
    });

  // 5. The shared state, for the life of the process.
  kv::AppState state;

  // 16. The configuration, built on a thread of its own with an 8 MiB stack.
  kv::ShellConfig config = kv::build_shell_config_on_big_stack();

  // 17. The windows of the configuration first: their web process takes a good part of a second
  // to ask for the page, and the rest of the set-up runs meanwhile. Nothing reaches the bridge
  // before the main loop runs.
  auto shell = std::make_shared<kv::GtkShell>(config, state, automation, raw_args);
  shell->set_start_time(started);
  shell->mark_start_step("window library loaded", window_loaded);
  if (!gtk_init_check(&argc, &argv)) kv::panic("running the application failed: cannot open the display");
  shell->mark_start_step("gtk_init done");
  shell->start();
  shell->mark_start_step("view created and load started");

  // 7-15. The plug-ins, the page-image handler and the dispatcher behind one bridge.
  kv::Runtime runtime;
  kv::Dispatcher dispatcher(state, shell, runtime, kv::command_table());
  kv::BridgeConfig bridge_config{config.capability_origins, config.fs_scope,
                                 kv::http_scope_with_settings(config.http_scope, *shell),
                                 kv::BaseDirs{shell->app_data_dir(), shell->resource_dir()}, kv::curl_hop(),
                                 kv::updater_config_for_build(config.hosts, shell->install_dir(), config.version)};
  const bool updates_configured = !bridge_config.updater.manifest_url.empty();
  const std::filesystem::path install_dir = bridge_config.updater.install_dir;
  kv::Bridge bridge(dispatcher, *shell, runtime, std::move(bridge_config));
  shell->set_bridge(&bridge);
  shell->mark_start_step("core set up");

  // Then the set-up step and the loop.
  g_shell.store(shell.get());
  kv::run_setup_step(*shell, state, args);
  // This version has started: the one it replaced is no longer needed as a fallback.
  if (updates_configured) kv::forget_previous_install(install_dir);
  gtk_main();
  g_shell.store(nullptr);
  std::fflush(stdout);
  // Tasks may still hold the shell; leave without running destructors under them.
  std::_Exit(shell->exit_code());
}
