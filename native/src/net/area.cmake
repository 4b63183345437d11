# The network module: libcurl for the HTTP client plug-in and the updater, beside the core
# library, which loads it at the first request (libcurl pulls in GnuTLS, OpenSSL, LDAP, SSH and
# Kerberos libraries that would cost every process their loading time at start).
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(korvanel_net MODULE
  ${CMAKE_CURRENT_LIST_DIR}/module/curl_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module/curl_release_fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module/net_module_entry.cpp)
target_include_directories(korvanel_net PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
# Only the entry point is exported: the module's own functions never bind to the core's.
set_target_properties(korvanel_net PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(korvanel_net PRIVATE PkgConfig::CURL)
add_dependencies(korvanel_core korvanel_net)
