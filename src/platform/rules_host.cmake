# velmora_rules_host: what the rules engine takes from the machine (the packaged files on disk and
# the system's entropy), for the game, the server and the tools to hand it. No SDL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
add_library(velmora_rules_host STATIC ${CMAKE_CURRENT_LIST_DIR}/rules_host.cpp)
target_include_directories(velmora_rules_host PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_rules_host PUBLIC velmora_rules PkgConfig::SODIUM PRIVATE velmora_warnings)
