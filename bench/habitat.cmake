# bench_habitat: one frame of the habitat view (advance and both canvas redraws, with and without the
# painter's tessellation) in a full tank, and the decor hit test; pictures of fixed scenes for
# comparing the drawing before and after a change. Needs the game layer.
if(VELMORA_BUILD_GAME)
  find_package(benchmark REQUIRED)
  add_executable(bench_habitat ${CMAKE_CURRENT_LIST_DIR}/bench_habitat.cpp)
  target_link_libraries(bench_habitat PRIVATE velmora_stand_in_art velmora_rules_host benchmark::benchmark velmora_warnings)
  target_compile_definitions(bench_habitat PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}")
  add_dependencies(bench_habitat velmora_assets)
endif()
