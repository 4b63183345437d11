# Project archives: libzip reads them (pkg-config: libzip's CMake config wants its command-line
# tools installed); our own writer computes stored entries' CRCs with zlib.
pkg_check_modules(ZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(korvanel_core PRIVATE PkgConfig::ZIP z)
