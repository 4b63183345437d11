# Project archives: libzip reads them (pkg-config: libzip's CMake config wants its command-line
# tools installed), in a module of its own beside the core library, which the core loads when an
# archive is first read (libzip brings the crypto library, which would cost every process its
# loading time at start). Our own writer computes stored entries' CRCs with zlib.
pkg_check_modules(ZIP REQUIRED IMPORTED_TARGET libzip)
add_library(korvanel_archive MODULE ${CMAKE_CURRENT_LIST_DIR}/module/zip_archive.cpp)
target_include_directories(korvanel_archive PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
# Only the entry point is exported: the module's own functions never bind to the core's.
set_target_properties(korvanel_archive PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(korvanel_archive PRIVATE PkgConfig::ZIP)
add_dependencies(korvanel_core korvanel_archive)
target_link_libraries(korvanel_core PRIVATE z)
