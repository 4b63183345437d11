# korvanel: the desktop application (WebKitGTK 4.1) with the front end embedded.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
enable_language(ASM)

add_executable(kv-embed-assets ${CMAKE_CURRENT_LIST_DIR}/embed_assets_tool.cpp)
target_link_libraries(kv-embed-assets PRIVATE korvanel_core)

set(KV_EMBED_DIR ${CMAKE_BINARY_DIR}/embedded)
add_custom_command(
  OUTPUT ${KV_EMBED_DIR}/embedded_assets.S ${KV_EMBED_DIR}/embedded_assets_table.cpp
  COMMAND kv-embed-assets ${KV_DIST_DIR} ${KV_EMBED_DIR}
  DEPENDS kv-embed-assets ${KV_DIST_DIR}/index.html
  COMMENT "Embedding the front end")

add_executable(kv-window-icon ${CMAKE_CURRENT_LIST_DIR}/window_icon_tool.cpp)
target_link_libraries(kv-window-icon PRIVATE korvanel_core)
set(KV_WINDOW_ICON ${CMAKE_SOURCE_DIR}/config/icons/32x32.png)
add_custom_command(
  OUTPUT ${KV_EMBED_DIR}/window_icon.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_EMBED_DIR}
  COMMAND kv-window-icon ${KV_WINDOW_ICON} ${KV_EMBED_DIR}/window_icon.cpp
  DEPENDS kv-window-icon ${KV_WINDOW_ICON}
  COMMENT "Embedding the window icon")

add_library(korvanel_window SHARED
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gtk_shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gtk_window_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gtk_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_response.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_body_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderer_choice.cpp
  ${KV_EMBED_DIR}/embedded_assets.S
  ${KV_EMBED_DIR}/embedded_assets_table.cpp
  ${KV_EMBED_DIR}/window_icon.cpp)
target_link_libraries(korvanel_window PRIVATE korvanel_core PkgConfig::WEBKIT)

# The launcher: the single instance, then the window library, loaded only by the running instance.
add_executable(korvanel
  ${CMAKE_CURRENT_LIST_DIR}/launcher_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../instance/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../core/heap_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../json/json.cpp)
target_include_directories(korvanel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(korvanel PRIVATE nlohmann_json::nlohmann_json Threads::Threads ${CMAKE_DL_LIBS})
set_target_properties(korvanel PROPERTIES BUILD_RPATH $<TARGET_FILE_DIR:korvanel_window>)
add_dependencies(korvanel korvanel_window)

# Hosted-service addresses are build settings; empty leaves a service out of the policy and
# the HTTP scope. A development build loads the development URL and allows the local origins.
option(KORVANEL_DEV_BUILD "Development build of the desktop shell" OFF)
foreach(host IDENTITY_HOST IDENTITY_API_HOST IDENTITY_DEV_ZONE IDENTITY_IMAGES_HOST BACKEND_HOST
             DASHBOARD_HOST BOT_CHALLENGE_HOST RELEASE_HOST)
  set(KORVANEL_${host} "" CACHE STRING "Hosted service address (${host})")
  target_compile_definitions(korvanel_window PRIVATE KORVANEL_${host}="${KORVANEL_${host}}")
endforeach()
target_compile_definitions(korvanel_window PRIVATE KORVANEL_DEV_BUILD=$<BOOL:${KORVANEL_DEV_BUILD}>)
