# bench_server: the game service's endpoints without HTTP, on SQLite, with a fresh and a long-played
# state (needs the server).
if(VELMORA_BUILD_SERVER)
  find_package(benchmark REQUIRED)
  add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/bench_server.cpp)
  target_link_libraries(bench_server PRIVATE velmora_server benchmark::benchmark velmora_warnings)
  target_compile_definitions(bench_server PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
