# bench_web_files: the web client's files as the server answers them, in-process and over HTTP on
# loopback (needs the server).
if(VELMORA_BUILD_SERVER)
  find_package(benchmark REQUIRED)
  add_executable(bench_web_files ${CMAKE_CURRENT_LIST_DIR}/bench_web_files.cpp)
  target_link_libraries(bench_web_files PRIVATE velmora_server velmora_http_client benchmark::benchmark velmora_warnings)
  target_compile_definitions(bench_web_files PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
