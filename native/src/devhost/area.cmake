# korvanel-devhost: the core over loopback HTTP, for end-to-end tests in a browser.
add_executable(korvanel-devhost
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devhost_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dist_folder.cpp)
target_link_libraries(korvanel-devhost PRIVATE korvanel_core)
add_dependencies(korvanel-devhost frontend_dist)
