# bench_session: a local action with its save, with and without fsync (needs the game layer).
if(VELMORA_BUILD_GAME)
  find_package(benchmark REQUIRED)
  add_executable(bench_session ${CMAKE_CURRENT_LIST_DIR}/bench_session.cpp)
  target_link_libraries(bench_session PRIVATE velmora_session benchmark::benchmark velmora_warnings)
  target_include_directories(bench_session PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_session PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
