// The settings store: "settings.json" in the application data directory, a JSON object of keys to
// text values. Every operation reads the file afresh; nothing is cached.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/app_handle.h"
#include "core/error.h"
#include "json/json.h"

namespace kv {

// The settings as a JSON object whose values are all strings.
using SettingsMap = Json;

// <app data dir>/settings.json; the folder is created when missing.
AppResult<std::filesystem::path> get_settings_path(const AppHandle& app);

// The pretty form on disk: two-blank indent, one member per line, "{}" when empty, no line end.
std::string serialize_settings(const SettingsMap& settings);
// Parses the file's text; the error is the JSON reader's message.
Expected<SettingsMap, std::string> parse_settings(const std::string& text);

// A missing (or unreadable-metadata) file is the empty map.
AppResult<SettingsMap> load_settings(const AppHandle& app);
AppResult<Unit> save_settings(const AppHandle& app, const SettingsMap& settings);

AppResult<std::optional<std::string>> get_setting(const AppHandle& app, const std::string& key);
AppResult<Unit> set_setting(const AppHandle& app, const std::string& key, const std::string& value);
AppResult<Unit> delete_setting(const AppHandle& app, const std::string& key);

}  // namespace kv
