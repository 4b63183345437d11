/*
 * Keeps settings by working on the whole file each time: a read goes from path to text to checked
 * JSON object, and a change loads that object, edits it in memory and writes it all back. Errors
 * from the path step pass through unchanged, while read, parse and write errors get a prefix
 * naming the step.
 */
#include "settings/settings.h"

#include "json/read.h"
#include "settings/app_data.h"
#include "settings/file_io.h"

namespace kv {

namespace fs = std::filesystem;

AppResult<fs::path> get_settings_path(const AppHandle& app) {
  auto dir = ensure_app_data_dir(app);
  if (!dir) return unexpected(dir.error());
  return *dir / "settings.json";
}

// The replace handler puts U+FFFD where a value is not valid UTF-8; the default handler would
// throw there.
std::string serialize_settings(const SettingsMap& settings) {
  return settings.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Refuses a value that is not text, such as {"a": 1}; get_setting relies on this when it takes the
// value as a string.
Expected<SettingsMap, std::string> parse_settings(const std::string& text) {
  auto parsed = parse_json(text);  // a key given twice keeps its later value
  if (!parsed) return unexpected(parsed.error());
  Json value = std::move(*parsed);
  if (!value.is_object()) return unexpected(invalid_type(value, "struct SettingsFile"));
  for (const auto& [key, v] : value.items())
    if (!v.is_string()) return unexpected(invalid_type(v, "a string"));
  return value;
}

AppResult<SettingsMap> load_settings(const AppHandle& app) {
  auto path = get_settings_path(app);
  if (!path) return unexpected(path.error());
  std::error_code ec;
  auto status = fs::status(*path, ec);
  if (ec || !fs::exists(status)) return SettingsMap::object();
  auto text = read_text_file(*path);
  if (!text) return unexpected(AppError::internal("Failed to read settings file: " + text.error()));
  auto parsed = parse_settings(*text);
  if (!parsed) return unexpected(AppError::internal("Failed to parse settings file: " + parsed.error()));
  return std::move(*parsed);
}

AppResult<Unit> save_settings(const AppHandle& app, const SettingsMap& settings) {
  auto path = get_settings_path(app);
  if (!path) return unexpected(path.error());
  auto written = replace_file_contents(*path, serialize_settings(settings));
  if (!written) return unexpected(AppError::internal("Failed to write settings file: " + written.error()));
  return Unit{};
}

AppResult<std::optional<std::string>> get_setting(const AppHandle& app, const std::string& key) {
  auto settings = load_settings(app);
  if (!settings) return unexpected(settings.error());
  auto it = settings->find(key);
  if (it == settings->end()) return std::optional<std::string>();
  return std::optional<std::string>(it->get<std::string>());
}

// A file that fails to load ends the call before the save, so its contents are not replaced by a
// map holding just this key.
AppResult<Unit> set_setting(const AppHandle& app, const std::string& key, const std::string& value) {
  auto settings = load_settings(app);
  if (!settings) return unexpected(settings.error());
  (*settings)[key] = value;
  return save_settings(app, *settings);
}

AppResult<Unit> delete_setting(const AppHandle& app, const std::string& key) {
  auto settings = load_settings(app);
  if (!settings) return unexpected(settings.error());
  // Erasing an absent key changes nothing and is no error; the file is still written again.
  settings->erase(key);
  return save_settings(app, *settings);
}

}  // namespace kv
