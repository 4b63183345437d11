/*
 * Keeps a single company logo, stored as a PNG under a fixed name in a subfolder of the
 * application data folder. An import checks the extension, path, file type and size before it
 * reads anything, then decodes the image and encodes it anew. The stored file is replaced only
 * after all of that has succeeded, so a rejected source leaves the earlier logo in place. Deletion
 * removes the same file.
 */
#include "settings/company_logo.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/file_checks.h"
#include "core/file_read.h"
#include "settings/app_data.h"
#include "settings/file_io.h"
#include "settings/logo_image.h"

namespace kv {

namespace fs = std::filesystem;

namespace {


// Only ASCII letters are lowered, so "PNG" passes as "png" whatever the locale; a name without an
// extension is refused. This looks at the name alone: the content is put to the test by
// decode_logo_image.
bool has_logo_extension(const fs::path& path) {
  auto ext = file_extension(path);
  if (!ext || !is_valid_utf8(*ext)) return false;
  std::transform(ext->begin(), ext->end(), ext->begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  static const std::array<const char*, 6> accepted = {"png", "jpg", "jpeg", "webp", "bmp", "gif"};
  return std::find(accepted.begin(), accepted.end(), *ext) != accepted.end();
}

}  // namespace

Json to_json(const CompanyLogoInfo& info) {
  return Json{{"path", info.path},
              {"fileName", info.file_name},
              {"mimeType", info.mime_type},
              {"width", info.width},
              {"height", info.height}};
}

AppResult<fs::path> get_company_logo_dir(const AppHandle& app) {
  auto base = app_data_dir_of(app);
  if (!base) return unexpected(AppError::internal("Failed to get app data dir: " + base.error()));
  fs::path dir = *base / "estimate-assets";
  std::error_code ec;
  // Also creates missing parents, so the base folder need not exist yet. Deletion comes through
  // here too and may create the folder.
  fs::create_directories(dir, ec);
  if (ec) return unexpected(AppError::internal("Failed to create logo directory: " + ec.message()));
  return dir;
}

AppResult<CompanyLogoInfo> import_company_logo(const AppHandle& app, const std::string& source_path) {
  fs::path source(source_path);
  if (!has_logo_extension(source))
    return unexpected(AppError::validation("Company logo must be a PNG, JPG, WebP, BMP, or GIF image."));
  // The file system would act on the part before a NUL byte.
  if (source_path.find('\0') != std::string::npos)
    return unexpected(AppError::file_not_found("Company logo not found: file name contained an unexpected NUL byte"));
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(source.c_str(), &st) != 0)
    return unexpected(AppError::file_not_found("Company logo not found: " + os_message(errno)));
  if (!S_ISREG(st.st_mode) || input_file_problem(source_path))
    return unexpected(AppError::validation("Company logo path is not a file."));
  // A file of exactly kMaxLogoFileBytes still passes.
  if (static_cast<uint64_t>(st.st_size) > kMaxLogoFileBytes)
    return unexpected(AppError::validation("Company logo must be smaller than 10 MB."));
  // Checked again on the file opened: one swapped in since the look above must not pass the limit.
  auto bytes = read_file_contents(source, kMaxLogoFileBytes);
  // EFBIG from the bounded read gets the same message as the size check above, so a file that grew
  // in between is reported alike.
  if (!bytes && bytes.error() == EFBIG) return unexpected(AppError::validation("Company logo must be smaller than 10 MB."));
  if (!bytes) return unexpected(AppError::internal("Failed to read company logo: " + os_message(bytes.error())));
  auto image = decode_logo_image(*bytes);
  if (!image) return unexpected(AppError::validation("Could not decode logo image: " + image.error()));
  auto dir = get_company_logo_dir(app);
  if (!dir) return unexpected(dir.error());
  fs::path target = *dir / kLogoFileName;
  auto png = encode_png(*image);
  if (!png) return unexpected(AppError::internal("Failed to save company logo: " + png.error()));
  if (auto written = replace_file_contents(target, *png); !written)
    return unexpected(AppError::internal("Failed to save company logo: " + written.error()));
  // Describes the stored PNG, not the source: an imported JPEG is also reported as image/png, with
  // the size of the decoded image.
  return CompanyLogoInfo{target.string(), kLogoFileName, "image/png", image->width, image->height};
}

AppResult<Unit> delete_company_logo(const AppHandle& app) {
  auto dir = get_company_logo_dir(app);
  if (!dir) return unexpected(dir.error());
  std::error_code ec;
  // Removing a file that does not exist sets no error, so deleting when no logo is stored
  // succeeds.
  fs::remove(*dir / kLogoFileName, ec);
  if (ec) return unexpected(AppError::internal("Failed to delete company logo: " + ec.message()));
  return Unit{};
}

}  // namespace kv
