#include "core/temp_names.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "kvtmp-";

bool process_gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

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

std::string sibling_temp_prefix(const fs::path& target) {
  remove_stale_temps(target.has_parent_path() ? target.parent_path() : fs::path("."), target.filename().string() + ".", true);
  return temp_prefix(target.string() + ".");
}

}  // namespace kv
