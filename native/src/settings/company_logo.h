// The company logo used on estimates: "estimate-assets/company-logo.png" in the application data
// directory, always PNG whatever the imported file's format.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "commands/app_handle.h"
#include "core/error.h"
#include "json/json.h"

namespace kv {

inline constexpr uint64_t kMaxLogoFileBytes = 10 * 1024 * 1024;
inline constexpr const char* kLogoFileName = "company-logo.png";

struct CompanyLogoInfo {
  std::string path;
  std::string file_name;  // always "company-logo.png"
  std::string mime_type;  // always "image/png"
  uint32_t width = 0;
  uint32_t height = 0;
};
Json to_json(const CompanyLogoInfo& info);

// <app data dir>/estimate-assets, created with its parents when missing.
AppResult<std::filesystem::path> get_company_logo_dir(const AppHandle& app);

// Checks the source (extension, existence, kind, size), decodes it and stores it as PNG,
// replacing an earlier logo.
AppResult<CompanyLogoInfo> import_company_logo(const AppHandle& app, const std::string& source_path);

// Removes the stored logo; a missing logo counts as removed.
AppResult<Unit> delete_company_logo(const AppHandle& app);

}  // namespace kv
