# The markup rasteriser draws with cairo and compresses its stamps with libdeflate.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(korvanel_core PRIVATE PkgConfig::CAIRO PkgConfig::LIBDEFLATE)
