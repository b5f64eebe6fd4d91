# bench_ui: the main screen's rebuild, its drawing at 1920 x 1080 and a cold start to the first frame.
if(VELMORA_BUILD_GAME)
  find_package(benchmark REQUIRED)
  add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/bench_ui.cpp)
  target_link_libraries(bench_ui PRIVATE velmora_main benchmark::benchmark velmora_warnings)
  target_include_directories(bench_ui PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_ui PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}")
  add_dependencies(bench_ui velmora_assets)
endif()
