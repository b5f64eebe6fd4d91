# velmora_main: the main screen (frame, rebuild, header, navigation, toast), the screens it hosts
# (their sources join from the .cmake files beside this one), and the shell that wires it and the
# session object into a window.
add_library(velmora_main STATIC
  ${CMAKE_CURRENT_LIST_DIR}/confirmation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_shell.cpp)
target_include_directories(velmora_main PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_main PUBLIC velmora_style velmora_session velmora_kit PRIVATE velmora_warnings)
