/*
 * Ties a uniquely named scratch folder to an object's lifetime, with an empty path marking an
 * object that owns nothing.
 */
#include "estimate/private_folder.h"

#include "core/temp_names.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace kv {

Expected<PrivateFolder, std::string> PrivateFolder::create(const std::filesystem::path& parent, const std::string& prefix) {
  remove_stale_temps(parent, prefix);
  std::string pattern = (parent / (temp_prefix(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return unexpected(std::error_code(errno, std::generic_category()).message());
  return PrivateFolder(pattern);
}

PrivateFolder::~PrivateFolder() {
  // A moved-from object ends here, leaving removal to the new owner.
  if (path_.empty()) return;
  // Removal errors are dropped, since a destructor must not throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kv
