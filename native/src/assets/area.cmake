# The built front end (Vite) in the build folder: the dev host serves it, the shell embeds it.
set(KV_FRONTEND_DIR ${CMAKE_CURRENT_LIST_DIR}/../../../frontend)
cmake_path(NORMAL_PATH KV_FRONTEND_DIR)
set(KV_DIST_DIR ${CMAKE_BINARY_DIR}/frontend-dist)
file(GLOB_RECURSE KV_FRONTEND_SOURCES CONFIGURE_DEPENDS ${KV_FRONTEND_DIR}/src/* ${KV_FRONTEND_DIR}/public/*)
find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${KV_DIST_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E env KORVANEL_DIST_DIR=${KV_DIST_DIR} ${NPM} run --silent build
  WORKING_DIRECTORY ${KV_FRONTEND_DIR}
  DEPENDS ${KV_FRONTEND_SOURCES} ${KV_FRONTEND_DIR}/index.html ${KV_FRONTEND_DIR}/canvas-demo.html
          ${KV_FRONTEND_DIR}/vite.config.ts
          ${KV_FRONTEND_DIR}/tsconfig.json ${KV_FRONTEND_DIR}/package-lock.json
  COMMENT "Building the front end")
add_custom_target(frontend_dist ALL DEPENDS ${KV_DIST_DIR}/index.html)

# The embedded asset table decompresses brotli streams.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
target_link_libraries(korvanel_core PRIVATE PkgConfig::BROTLI)
