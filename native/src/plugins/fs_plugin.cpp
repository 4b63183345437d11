/*
 * Carries out one file-system operation per call and answers its JSON value or an error text. The
 * outer function resolves the path argument against the scope, then the dispatcher picks a branch
 * by operation name, so the helpers work on a path that has already been checked. Failures pass up
 * as text through Expected, and exceptions thrown in the dispatcher become the same kind of text.
 */
#include "plugins/fs_plugin.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

#include "core/file_read.h"
#include "core/base64.h"
#include "settings/file_io.h"
#include "plugins/plugin_args.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

using Path = Expected<fs::path, std::string>;

// A folder or a FIFO, device or socket is named as such; nothing waits for a FIFO's writer.
std::string open_failure(const fs::path& p, int err) {
  // These two codes get their own words because the system text for EINVAL, "Invalid argument",
  // would not tell the user what is wrong with the path.
  const std::string why = err == EISDIR ? "it is a folder" : err == EINVAL ? "it is not a regular file" : std::strerror(err);
  return "failed to open file " + p.string() + ": " + why;
}

Expected<std::string, std::string> read_all(const fs::path& p) {
  auto bytes = read_file_contents(p);
  if (!bytes) return unexpected(open_failure(p, bytes.error()));
  // Moved out, since returning the dereferenced value would copy the whole file.
  return std::move(*bytes);
}

// The path is resolved already: a link planted at its end since then is refused, not followed.
CommandResult write_bytes(const fs::path& p, const std::string& bytes, bool append) {
  // Without append the old contents are gone before the first new byte is written. The mode counts
  // only when the open creates the file.
  auto fd = open_regular_file(p, O_WRONLY | O_CREAT | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0644);
  if (!fd) return unexpected(open_failure(p, fd.error()));
  // The reason is named: a full disk must not read like any other failure.
  if (auto w = write_all(fd->get(), bytes.data(), bytes.size()); !w)
    return unexpected("failed to write file " + p.string() + ": " + w.error());
  // Some file systems report a failed write only at close, so skipping this check could answer
  // success for lost data.
  if (int err = fd->close_checked()) return unexpected("failed to write file " + p.string() + ": " + os_message(err));
  return Json();
}

CommandResult from_ec(const std::error_code& ec, const std::string& what) {
  if (ec) return unexpected(what + ": " + ec.message());
  return Json();
}

CommandResult read_dir(const fs::path& p) {
  std::error_code ec;
  Json entries = Json::array();
  // A failed open or step ends the loop with ec set, and the check after it then answers an error
  // instead of a partial list.
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
    // Separate from ec, so an entry that cannot be examined reads as false and the listing goes
    // on. The first two tests follow links: a link to a folder has both isDirectory and isSymlink
    // true.
    std::error_code e2;
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", it->is_directory(e2)},
                       {"isFile", it->is_regular_file(e2)},
                       {"isSymlink", it->is_symlink(e2)}});
  }
  if (ec) return unexpected("failed to read directory " + p.string() + ": " + ec.message());
  return entries;
}

CommandResult run_on(const FsScope& scope, const std::string& op, const Json& args, const fs::path& p) {
  std::error_code ec;
  // A path that cannot be examined answers false, not an error.
  if (op == "exists") return Json(fs::exists(p, ec));
  if (op == "mkdir") {
    if (flag_arg(args, "recursive")) fs::create_directories(p, ec);
    else fs::create_directory(p, ec);
    return from_ec(ec, "failed to create directory " + p.string());
  }
  if (op == "read_dir") return read_dir(p);
  if (op == "read_file") {
    auto bytes = read_all(p);
    if (!bytes) return unexpected(bytes.error());
    return Json(base64_encode(*bytes));
  }
  if (op == "read_text_file" || op == "read_text_file_lines") {
    auto bytes = read_all(p);
    if (!bytes) return unexpected(bytes.error());
    if (op == "read_text_file") return Json(*bytes);
    Json lines = Json::array();
    std::istringstream in(*bytes);
    for (std::string line; std::getline(in, line);) {
      // Files with CRLF line ends give the same lines as LF ones: "a\r\nb\n" becomes ["a", "b"].
      // The final newline adds no empty line, and an empty file gives an empty array.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  if (op == "remove") {
    // A missing path is an error only without recursive: remove_all counts zero removals and
    // leaves ec clear. When the plain remove fails for another reason, such as a folder that is
    // not empty, ec is set and the line below reports it.
    if (flag_arg(args, "recursive")) fs::remove_all(p, ec);
    else if (!fs::remove(p, ec) && !ec) return unexpected("failed to remove " + p.string() + ": not found");
    return from_ec(ec, "failed to remove " + p.string());
  }
  if (op == "write_text_file") return write_bytes(p, text_arg(args, "contents"), flag_arg(args, "append"));
  if (op == "write_file") {
    // Decoded before the target is opened, so malformed data leaves an existing file untouched.
    auto data = base64_decode(text_arg(args, "data"));
    if (!data) return unexpected(std::string("invalid data: expected base64 text"));
    return write_bytes(p, *data, flag_arg(args, "append"));
  }
  if (op == "rename") {
    // The destination needs its own scope check, because the caller resolved only oldPath. An
    // existing file at the destination is replaced.
    auto to = resolve_in_scope(scope, text_arg(args, "newPath"));
    if (!to) return unexpected(to.error());
    fs::rename(p, *to, ec);
    return from_ec(ec, "failed to rename " + p.string());
  }
  return unexpected("Command plugin:fs|" + op + " not found");
}

}  // namespace

CommandResult run_fs_operation(const FsScope& scope, const std::string& op, const Json& args) {
  if (!args.is_object()) return unexpected(std::string("invalid args: expected an object"));
  std::string key = op == "rename" ? "oldPath" : "path";
  auto path = resolve_in_scope(scope, text_arg(args, key.c_str()));
  if (!path) return unexpected(path.error());
  try {
    return run_on(scope, op, args, *path);
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

}  // namespace kv
