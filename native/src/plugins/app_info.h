// The application's identity as the front end reads it.
#pragma once

namespace kv {

inline constexpr const char* kProductName = "Korvanel";
inline constexpr const char* kAppVersion = "0.1.16";
inline constexpr const char* kShellVersion = "0.1.0";

}  // namespace kv
