# bench_kit: rebuild and draw cost of a page of widgets (needs the game window layer).
if(VELMORA_BUILD_GAME)
  find_package(benchmark REQUIRED)
  add_executable(bench_kit ${CMAKE_CURRENT_LIST_DIR}/bench_kit.cpp)
  target_link_libraries(bench_kit PRIVATE velmora_style benchmark::benchmark velmora_warnings)
endif()
