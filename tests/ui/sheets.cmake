# The sheets: one test program per sheet group file (test_sheets_*.cpp), each joining by itself.
file(GLOB VELMORA_SHEET_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_sheets_*.cpp)
# The sheet screenshots only keep pictures to look at: a program of their own, run by the
# `sheets-shots` target (pictures under sheets_shots/ in the build folder), not a test.
list(REMOVE_ITEM VELMORA_SHEET_TESTS ${CMAKE_CURRENT_LIST_DIR}/test_sheets_shots.cpp)
add_executable(sheet_pictures ${CMAKE_CURRENT_LIST_DIR}/test_sheets_shots.cpp)
target_link_libraries(sheet_pictures PRIVATE velmora_main GTest::gtest GTest::gtest_main GTest::gmock velmora_warnings)
target_include_directories(sheet_pictures PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_custom_target(sheets-shots
  COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen $<TARGET_FILE:sheet_pictures>
  DEPENDS sheet_pictures
  COMMENT "Drawing the sheet screenshots into ${CMAKE_CURRENT_BINARY_DIR}/sheets_shots")
foreach(source ${VELMORA_SHEET_TESTS})
  get_filename_component(name ${source} NAME_WE)
  velmora_test(${name} ${source} LIBS velmora_main)
endforeach()
target_compile_definitions(sheet_pictures PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}"
    VELMORA_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/sheets_shots")

# The weight board: one test program per test_weight_board*.cpp.
file(GLOB VELMORA_BOARD_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_weight_board*.cpp)
foreach(source ${VELMORA_BOARD_TESTS})
  get_filename_component(name ${source} NAME_WE)
  velmora_test(${name} ${source} LIBS velmora_main)
endforeach()

# The online sheets also run against the real game server, started in-process on loopback with a
# throw-away SQLite database by the server tests' fixture.
if(VELMORA_BUILD_SERVER AND TARGET test_sheets_online)
  target_sources(test_sheets_online PRIVATE ${PROJECT_SOURCE_DIR}/tests/server/server_fixture.cpp)
  target_include_directories(test_sheets_online PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
  target_link_libraries(test_sheets_online PRIVATE velmora_server velmora_http_client)
  target_compile_definitions(test_sheets_online PRIVATE VELMORA_LIVE_SERVER=1)
endif()
# The journal group's screenshots, the online sheets' among them against the live server.
if(TARGET test_sheets_journal_shots)
  target_compile_definitions(test_sheets_journal_shots PRIVATE
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}"
    VELMORA_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/sheets_shots")
  if(VELMORA_BUILD_SERVER)
    target_sources(test_sheets_journal_shots PRIVATE ${PROJECT_SOURCE_DIR}/tests/server/server_fixture.cpp)
    target_include_directories(test_sheets_journal_shots PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
    target_link_libraries(test_sheets_journal_shots PRIVATE velmora_server velmora_http_client)
    target_compile_definitions(test_sheets_journal_shots PRIVATE VELMORA_LIVE_SERVER=1)
  endif()
endif()
