/*
 * Gives the shared module loader the archive module's file name, entry symbol, ABI number and
 * error prefix.
 */
#include "core/loadable_module.h"
#include "project/archive_module_api.h"

namespace kv {

Expected<const ArchiveModuleApi*, std::string> archive_module() {
  return module_beside_core_once<ArchiveModuleApi>(kArchiveModuleFile, kArchiveModuleEntry, kArchiveModuleAbi,
                                                   "Archive reader could not start");
}

}  // namespace kv
