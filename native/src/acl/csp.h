// The content security policy attached to every HTML document the shell serves.
#pragma once

#include <string>
#include <vector>

#include "acl/service_hosts.h"

namespace kv {

// Seven directives from the service hosts. A host left empty (or not a plain host name) leaves
// its sources out, so no bare "https://" or wildcard is ever emitted. The loopback sources and
// the identity vendor's development instances appear only in a development build. `script_hashes`
// are "'sha256-...'" sources added to script-src.
std::string build_csp(const ServiceHosts& hosts, bool dev_build, const std::vector<std::string>& script_hashes);

}  // namespace kv
