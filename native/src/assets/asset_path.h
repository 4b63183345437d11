// Request paths and MIME types of the front end's built files, shared by the desktop shell's
// embedded table and the dev host's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The table key for a request's path: percent-decoded ("%20" is a blank), the query and
// fragment dropped, "/" meaning "/index.html". Nothing for a path that decodes to a NUL, holds a
// "." or ".." segment or a back-slash, or has a bad escape: such a request is simply not found.
std::optional<std::string> asset_key_for_request(std::string_view path);

// The Content-Type for a file name by its extension ("application/octet-stream" when unknown).
// Scripts must get a JavaScript type or the page stays blank.
std::string mime_type_for(std::string_view name);

}  // namespace kv
