#include "project/extracted_pdf.h"

#include <mutex>

#include "core/temp_names.h"
#include "settings/random_uuid.h"

namespace kv {

namespace fs = std::filesystem;

fs::path extracted_pdf_path(const std::string& prefix) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  // The first extraction of a run removes what runs that were killed left behind.
  static std::once_flag cleaned;
  std::call_once(cleaned, [&] { remove_stale_temps(dir, "korvanel_"); });
  return dir / (temp_prefix(prefix) + random_uuid_v4() + ".pdf");
}

}  // namespace kv
