# The self-updater verifies release packages with libsodium (Ed25519, BLAKE2b).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(korvanel_core PRIVATE PkgConfig::SODIUM)
# Release builds take the manifest host and key from the build alone; other builds also accept
# a stand-in release server on 127.0.0.1 named in the environment (the tests use it).
option(KORVANEL_RELEASE_BUILD "No run-time override of the update manifest or key" OFF)
set(KORVANEL_UPDATE_PUBLIC_KEY "" CACHE STRING "minisign public key (base64) that verifies update packages")
target_compile_definitions(korvanel_core PRIVATE
  KORVANEL_UPDATE_PUBLIC_KEY="${KORVANEL_UPDATE_PUBLIC_KEY}"
  $<$<BOOL:${KORVANEL_RELEASE_BUILD}>:KORVANEL_RELEASE_BUILD>)
