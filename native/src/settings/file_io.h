// Small file helpers shared by the settings, templates and project files. None of them throws;
// every failure is the operating system's message text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/unique_fd.h"
#include "text/utf8_text.h"

namespace kv {

using TextResult = Expected<std::string, std::string>;
using DoneResult = Expected<Unit, std::string>;

// The whole file as bytes.
TextResult read_file_bytes(const std::filesystem::path& path);
// The whole file, refused unless it is valid UTF-8 ("stream did not contain valid UTF-8").
TextResult read_text_file(const std::filesystem::path& path);

// Replaces the file's content through a private temporary sibling and a rename, so an interrupted
// write never leaves a truncated file. A file that existed keeps its permission bits.
DoneResult replace_file_contents(const std::filesystem::path& path, std::string_view bytes);
// The same with the content written by `write` into the temporary's descriptor; `sync` flushes it
// to the disk before the rename.
DoneResult replace_file_with(const std::filesystem::path& path, bool sync, const std::function<DoneResult(int fd)>& write);

// Makes `backup` a second name of the file at `target`, replacing an older backup, while `target`
// stays where it is: a hard link under a private name, then a rename over `backup`. A reader (or
// another process saving the same file) never finds `target` missing. Fails where the file
// system has no hard links; the caller then moves the file aside instead.
DoneResult link_as_backup(const std::filesystem::path& target, const std::filesystem::path& backup);

// Creates a new file exclusively (O_EXCL | O_NOFOLLOW) with the given mode before the umask.
Expected<UniqueFd, std::string> create_new_file(const std::filesystem::path& path, int mode);

// Writes all bytes, retrying short writes.
DoneResult write_all(int fd, const void* data, std::size_t size);

// Reads `in` to its end in large chunks, handing each to `sink`; stops at the first failure.
DoneResult read_chunks(int in, const std::function<DoneResult(const char* data, std::size_t size)>& sink);

// Copies everything readable from `in` to `out` in large chunks; never holds the whole file.
DoneResult copy_stream(int in, int out);

// Whether the file begins like a PDF: "%PDF-" within its first 1,024 bytes.
bool starts_like_pdf(int fd);
bool file_starts_like_pdf(const std::filesystem::path& path);

// The message of an errno value.
std::string os_message(int err);

// The extension of a file name: the text after the last dot of the final component, or nothing
// for a name without a dot or whose only dot starts it.
std::optional<std::string> file_extension(const std::filesystem::path& path);

}  // namespace kv
