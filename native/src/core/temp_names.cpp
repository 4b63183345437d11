#include "core/temp_names.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "text/utf8_text.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "kvtmp-";

bool process_gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// What a temporary adds after the target's name: ".", the marker, a process id of up to 10 digits
// (reserved whole, so the fitted name does not depend on the id), "-" and 8 random bytes.
constexpr std::size_t kTempNameExtra = 1 + 6 + 10 + 1 + 8;

std::size_t longest_name_in(const fs::path& dir) {
  const long n = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

}  // namespace

std::string temp_prefix(const std::string& start) {
  return start + std::string(kMarker) + std::to_string(::getpid()) + "-";
}

void remove_stale_temps(const fs::path& dir, const std::string& start, bool own_too) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    // The marker is the last one in the name: what comes before it may hold anything.
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos || marker < start.size()) continue;
    const char* digits = name.data() + marker + kMarker.size();
    const char* name_end = name.data() + name.size();
    pid_t pid = 0;
    auto [rest, err] = std::from_chars(digits, name_end, pid);
    if (err != std::errc() || rest == name_end || *rest != '-' || !(process_gone(pid) || (own_too && pid == ::getpid())))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
  }
}

std::string fitted_file_name(const fs::path& target, std::size_t extra) {
  const std::string name = target.filename().string();
  const std::size_t limit = longest_name_in(target.parent_path());
  if (name.size() + extra <= limit) return name;
  uint32_t hash = 2166136261u;  // FNV-1a of the whole name
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char mark[10];
  std::snprintf(mark, sizeof mark, "~%08x", hash);
  const std::size_t room = limit > extra + 9 ? limit - extra - 9 : 0;
  return name.substr(0, floor_char_boundary(name, std::min(room, name.size()))) + mark;
}

std::string sibling_temp_prefix(const fs::path& target) {
  const std::string start = fitted_file_name(target, kTempNameExtra) + ".";
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_stale_temps(dir, start, true);
  return temp_prefix((target.has_parent_path() ? target.parent_path() / start : fs::path(start)).string());
}

}  // namespace kv
