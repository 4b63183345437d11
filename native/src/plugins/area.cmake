# The HTTP client plug-in uses libcurl.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(korvanel_core PRIVATE PkgConfig::CURL)
