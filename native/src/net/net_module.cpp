/*
 * Binds the generic one-time module loader to the network module's file, entry point, ABI number
 * and failure text.
 */
#include "core/loadable_module.h"
#include "net/net_module_api.h"

namespace kv {

Expected<const NetModuleApi*, std::string> net_module() {
  return module_beside_core_once<NetModuleApi>(kNetModuleFile, kNetModuleEntry, kNetModuleAbi,
                                               "HTTP client could not start");
}

}  // namespace kv
