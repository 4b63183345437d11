/*
 * Loads and saves the templates file as opaque text, without parsing it, and logs each success
 * with its byte count and path. Both functions build the same path from the application data
 * directory, and a failure returns before the log line is reached.
 */
#include "settings/user_templates.h"

#include <cstdio>
#include <filesystem>

#include "json/json.h"
#include "settings/app_data.h"
#include "settings/file_io.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The path as a quoted, escaped text, the way the log lines show it.
std::string quoted(const fs::path& path) { return dump_json(Json(path.string())); }

// Flushed at once because standard output is block buffered when it goes to a pipe or file.
void log_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

Expected<std::string, std::string> load_user_templates(const AppHandle& app) {
  auto dir = app_data_dir_of(app);
  if (!dir) return unexpected(dir.error());
  fs::path path = *dir / "templates.json";
  std::error_code ec;
  auto status = fs::status(path, ec);
  // An empty JSON array, so a caller can parse the result the same way whether or not a file
  // exists.
  if (ec || !fs::exists(status)) return std::string("[]");
  auto text = read_text_file(path);
  if (!text) return unexpected("Failed to read templates: " + text.error());
  // Logged before the return below moves the text out.
  log_line("[Templates] Loaded " + std::to_string(text->size()) + " bytes from " + quoted(path));
  return std::move(*text);
}

Expected<Unit, std::string> save_user_templates(const AppHandle& app, const std::string& templates_json) {
  auto dir = app_data_dir_of(app);
  if (!dir) return unexpected(dir.error());
  fs::path path = *dir / "templates.json";
  auto written = replace_file_contents(path, templates_json);
  if (!written) return unexpected("Failed to write templates: " + written.error());
  log_line("[Templates] Saved " + std::to_string(templates_json.size()) + " bytes to " + quoted(path));
  return Unit{};
}

}  // namespace kv
