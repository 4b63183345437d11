# Unicode lower-casing with a position map, white space and UTF-8 repair.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(korvanel_core PRIVATE PkgConfig::ICU)
