/*
 * Resolves the application data folder from the app handle and creates it on request.
 */
#include "settings/app_data.h"

namespace kv {

namespace fs = std::filesystem;

Expected<fs::path, std::string> app_data_dir_of(const AppHandle& app) {
  fs::path dir = app.app_data_dir();
  if (dir.empty()) return unexpected(std::string("unknown path"));
  return dir;
}

AppResult<fs::path> ensure_app_data_dir(const AppHandle& app) {
  auto dir = app_data_dir_of(app);
  if (!dir) return unexpected(AppError::internal("Failed to get app data dir: " + dir.error()));
  std::error_code ec;
  // With an error_code, file system failures are reported instead of thrown; a folder that already
  // exists is no error.
  fs::create_directories(*dir, ec);
  if (ec) return unexpected(AppError::internal("Failed to create app data dir: " + ec.message()));
  return *dir;
}

}  // namespace kv
