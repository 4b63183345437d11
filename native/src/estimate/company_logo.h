// The company logo as the estimate reads it back from the application data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "core/error.h"
#include "estimate/estimate_data.h"
#include "settings/company_logo.h"

namespace kv {


struct LogoAsset {
  std::string file_name;  // always kLogoFileName, whatever the stored file is called
  std::vector<uint8_t> bytes;
};

// The logo named by company.logoPath, which must lie inside the logo folder of the application
// data directory (both sides resolved before they are compared). Nothing when no path is set, the
// file is gone or it is not a regular file; an AppError for a path outside the folder, a file over
// 10 MiB or a failed read. Creates the logo folder when it is missing. Never throws.
AppResult<std::optional<LogoAsset>> load_company_logo(const AppHandle& app, const CompanyInfo& company);

}  // namespace kv
