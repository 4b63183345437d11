/*
 * Answers questions about the application, the system and paths, mostly from constants, the
 * environment and string work, and starts the system opener for links. The functions share no
 * state. In those that return an optional, nullopt means the operation name is unknown, while an
 * empty JSON value is a real answer.
 */
#include "plugins/info_plugins.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/app_handle.h"
#include "plugins/app_info.h"

extern char** environ;
#include "plugins/plugin_args.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// An empty LC_ALL counts as unset and LANG is tried next. The encoding and modifier are cut before
// the comparison, so "de_DE.UTF-8" gives "de-DE" and "C.UTF-8" gives "en-US".
std::string locale_tag() {
  const char* v = std::getenv("LC_ALL");
  if (!v || !*v) v = std::getenv("LANG");
  std::string s = v && *v ? v : "en_US";
  s = s.substr(0, s.find_first_of(".@"));
  if (s == "C" || s == "POSIX" || s.empty()) return "en-US";
  for (auto& c : s)
    if (c == '_') c = '-';
  return s;
}

// Only an absolute value is taken; an unset, empty or relative one gives the fallback.
fs::path env_or(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? fs::path(v) : fallback;
}

}  // namespace

std::optional<CommandResult> run_app_operation(const std::string& op) {
  if (op == "version") return CommandResult(Json(kAppVersion));
  if (op == "name") return CommandResult(Json(kProductName));
  if (op == "shell_version") return CommandResult(Json(kShellVersion));
  if (op == "identifier") return CommandResult(Json(kAppIdentifier));
  if (op == "bundle_type") return CommandResult(Json());
  if (op == "register_listener" || op == "remove_listener") return CommandResult(Json());
  return std::nullopt;
}

std::optional<CommandResult> run_os_operation(const std::string& op) {
  // Zeroed first, so the strings read as empty if uname fails.
  utsname u{};
  uname(&u);
  if (op == "platform" || op == "os_type") return CommandResult(Json("linux"));
  if (op == "version") return CommandResult(Json(std::string(u.release)));
  if (op == "family") return CommandResult(Json("unix"));
  if (op == "arch") return CommandResult(Json(std::string(u.machine)));
  if (op == "locale") return CommandResult(Json(locale_tag()));
  if (op == "exe_extension") return CommandResult(Json(""));
  return std::nullopt;
}

std::optional<CommandResult> run_path_operation(const BaseDirs& dirs, const std::string& op, const Json& args) {
  if (op == "resolve_directory") {
    std::string name = text_arg(args, "directory");
    const char* home_env = std::getenv("HOME");
    fs::path home = home_env && *home_env ? fs::path(home_env) : fs::path("/");
    std::error_code ec;
    fs::path p;
    if (name == "AppData") p = dirs.app_data;
    else if (name == "Document") p = env_or("XDG_DOCUMENTS_DIR", home / "Documents");
    else if (name == "Download") p = env_or("XDG_DOWNLOAD_DIR", home / "Downloads");
    else if (name == "Desktop") p = env_or("XDG_DESKTOP_DIR", home / "Desktop");
    else if (name == "Temp") p = fs::temp_directory_path(ec);
    else if (name == "Home") p = home;
    else if (name == "Resource" && dirs.resources) p = *dirs.resources;
    else return CommandResult(unexpected("unknown base directory: " + name));
    return CommandResult(Json(p.string()));
  }
  // The helpers from here on work on the text alone and do not look at the disk. A missing path
  // reads as empty.
  fs::path p(text_arg(args, "path"));
  if (op == "normalize") return CommandResult(Json(p.lexically_normal().string()));
  if (op == "dirname") return CommandResult(Json(p.parent_path().string()));
  if (op == "basename") return CommandResult(Json(p.filename().string()));
  if (op == "extname") {
    std::string ext = p.extension().string();
    // The extension comes with its dot, which is dropped: "a.tar.gz" gives "gz". A name such as
    // ".profile" has no extension and gives "".
    return CommandResult(Json(ext.empty() ? ext : ext.substr(1)));
  }
  if (op == "is_absolute") return CommandResult(Json(p.is_absolute()));
  if (op == "join" || op == "resolve") {
    // An absolute piece replaces what was joined before it: "a" and "/b" give "/b". Pieces that
    // are not strings are skipped, and ".." is folded at the end, so "/a" and "../b" give "/b".
    fs::path out;
    if (args.is_object() && args.contains("paths") && args["paths"].is_array())
      for (const auto& piece : args["paths"])
        if (piece.is_string()) out /= piece.get<std::string>();
    return CommandResult(Json(out.lexically_normal().string()));
  }
  return std::nullopt;
}

CommandResult open_url_externally(const Json& args) {
  std::string url = text_arg(args, "url");
  bool allowed = false;
  for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
    if (url.rfind(scheme, 0) == 0) allowed = true;
  // The length 3 is needed because the literal begins with a NUL and would otherwise be read as an
  // empty set. A NUL inside the URL would cut the argument short.
  if (!allowed || url.find_first_of(std::string("\0\r\n", 3)) != std::string::npos)
    return unexpected("not allowed to open url " + url);
  std::string program = "xdg-open";
  // The argument vector needs writable characters, so it points into the two local strings, which
  // must stay alive until the spawn returns.
  char* argv[] = {program.data(), url.data(), nullptr};
  pid_t pid = 0;
  // The call returns an error number and does not set errno to report failure. Success means only
  // that the opener started; its exit status is dropped.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    return unexpected(std::string("failed to start the system opener"));
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reap it without blocking the caller
  return Json();
}

}  // namespace kv
