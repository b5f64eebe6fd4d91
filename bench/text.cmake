# bench_text: the translator's lookups at the rate a rebuild of the journal page asks for them.
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp)
target_link_libraries(bench_text PRIVATE velmora_text benchmark::benchmark velmora_warnings)
target_compile_definitions(bench_text PRIVATE VELMORA_LOCALE_DIR="${VELMORA_PACKAGE_DIR}/locale")
add_dependencies(bench_text velmora_translations)
