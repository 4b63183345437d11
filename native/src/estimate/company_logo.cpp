#include "estimate/company_logo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/unique_fd.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Whole components: "/a/estimate-assets-old/x" is not inside "/a/estimate-assets".
bool lies_inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

using LogoResult = AppResult<std::optional<LogoAsset>>;

// The outcome for a file that is not fit to read (none for a non-regular file, the size error for
// one over the limit), or nothing when it is.
std::optional<LogoResult> unfit(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return LogoResult(std::optional<LogoAsset>());
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxLogoFileBytes)
    return LogoResult(unexpected(AppError::validation("Company logo must be smaller than 10 MB.")));
  return std::nullopt;
}

// Inspects the resolved file, then reads it through one descriptor whose size is checked again, so
// a file swapped in between cannot pass the limit.
LogoResult read_logo_file(const fs::path& resolved) {
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0)
    return unexpected(AppError::internal("Failed to inspect company logo: " + errno_text()));
  if (auto outcome = unfit(st)) return std::move(*outcome);
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
    return unexpected(AppError::internal("Failed to read company logo: " + errno_text()));
  if (auto outcome = unfit(st)) return std::move(*outcome);
  LogoAsset logo{kLogoFileName, {}};
  logo.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < logo.bytes.size()) {
    ssize_t n = ::read(fd.get(), logo.bytes.data() + got, logo.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(AppError::internal("Failed to read company logo: " + errno_text()));
    if (n == 0) break;  // shrank while we read: keep what is there
    got += static_cast<std::size_t>(n);
  }
  logo.bytes.resize(got);
  return std::optional<LogoAsset>(std::move(logo));
}

}  // namespace

LogoResult load_company_logo(const AppHandle& app, const CompanyInfo& company) {
  using None = std::optional<LogoAsset>;
  if (!company.logo_path || blank(*company.logo_path)) return None();
  const std::string& raw = *company.logo_path;
  // A path with a NUL byte names no file the system could inspect.
  if (raw.find('\0') != std::string::npos) return None();
  std::error_code ec;
  if (!fs::exists(fs::status(raw, ec)) || ec) return None();

  auto folder = get_company_logo_dir(app);
  if (!folder) return unexpected(folder.error());
  fs::path resolved_folder = fs::canonical(*folder, ec);
  if (ec) return unexpected(AppError::internal("Failed to resolve logo directory: " + ec.message()));
  fs::path resolved_logo = fs::canonical(raw, ec);
  if (ec) return unexpected(AppError::internal("Failed to resolve logo path: " + ec.message()));
  if (!lies_inside(resolved_logo, resolved_folder))
    return unexpected(AppError::invalid_path("Company logo must be stored inside the app data logo directory."));
  return read_logo_file(resolved_logo);
}

}  // namespace kv
