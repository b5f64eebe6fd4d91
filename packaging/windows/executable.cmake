# velmora_windows_executable(target): what makes the game a Windows program: no console window
# (WinMain through SDL2main), and the icon and version Explorer shows from the resource file.
function(velmora_windows_executable target)
  find_package(SDL2 REQUIRED CONFIG)
  set(ico ${CMAKE_CURRENT_BINARY_DIR}/velmora.ico)
  set(svg ${VELMORA_PACKAGE_DIR}/assets/desktop/velmora.svg)
  add_custom_command(OUTPUT ${ico}
    COMMAND ${VELMORA_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py ${svg} ${ico}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py ${VELMORA_PACKAGE_DIR}/assets/.stamp
    COMMENT "Packing the Windows icon" VERBATIM)
  add_custom_target(${target}_icon DEPENDS ${ico})
  add_dependencies(${target}_icon velmora_assets)
  set(VELMORA_ICO ${ico})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/velmora.rc.in ${CMAKE_CURRENT_BINARY_DIR}/velmora.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velmora.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velmora.rc PROPERTIES OBJECT_DEPENDS ${ico})
  add_dependencies(${target} ${target}_icon)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # mingw32 first: it holds the start-up code that calls SDL2main's WinMain.
  target_link_libraries(${target} PRIVATE mingw32 SDL2::SDL2main)
endfunction()
