# The markup rasteriser draws with cairo.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(korvanel_core PRIVATE PkgConfig::CAIRO)
