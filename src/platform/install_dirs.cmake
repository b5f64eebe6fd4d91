# velmora_install_dirs: the executable's own directory and the packaged files found from it, plus
# the version. No SDL, so the server and the command-line tools link it as the game does.
include(GNUInstallDirs)
# From bin/ to share/velmora/ as installed, relative so the whole tree can move to any prefix.
file(RELATIVE_PATH VELMORA_BIN_TO_SHARE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/velmora)
add_library(velmora_install_dirs STATIC ${CMAKE_CURRENT_LIST_DIR}/install_dirs.cpp)
target_include_directories(velmora_install_dirs PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_install_dirs PRIVATE velmora_warnings)
target_compile_definitions(velmora_install_dirs PRIVATE
  VELMORA_BIN_TO_SHARE="${VELMORA_BIN_TO_SHARE}"
  VELMORA_VERSION="${PROJECT_VERSION}")
if(VELMORA_DEV_BUILD)
  target_compile_definitions(velmora_install_dirs PRIVATE VELMORA_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
endif()
