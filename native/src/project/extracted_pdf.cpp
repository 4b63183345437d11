#include "project/extracted_pdf.h"

#include "core/temp_names.h"
#include "settings/random_uuid.h"

namespace kv {

namespace fs = std::filesystem;

// Earlier runs' copies are never swept: the in-app store reopens projects through these paths.
fs::path extracted_pdf_path(const std::string& prefix) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  return dir / (temp_prefix(prefix) + random_uuid_v4() + ".pdf");
}

}  // namespace kv
