# The self-updater verifies release packages with libsodium (Ed25519, BLAKE2b).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(korvanel_core PRIVATE PkgConfig::SODIUM)
set(KORVANEL_UPDATE_PUBLIC_KEY "" CACHE STRING "minisign public key (base64) that verifies update packages")
target_compile_definitions(korvanel_core PRIVATE KORVANEL_UPDATE_PUBLIC_KEY="${KORVANEL_UPDATE_PUBLIC_KEY}")
