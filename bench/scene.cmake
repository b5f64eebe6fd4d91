# bench_scene: per-frame cost of the turtle's motion and the decor projection (needs the game layer).
if(VELMORA_BUILD_GAME)
  find_package(benchmark REQUIRED)
  add_executable(bench_scene ${CMAKE_CURRENT_LIST_DIR}/bench_scene.cpp)
  target_link_libraries(bench_scene PRIVATE velmora_scene benchmark::benchmark velmora_warnings)
endif()
