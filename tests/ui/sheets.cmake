# The sheets: one test program per sheet group file (test_sheets_*.cpp), each joining by itself.
file(GLOB VELMORA_SHEET_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_sheets_*.cpp)
foreach(source ${VELMORA_SHEET_TESTS})
  get_filename_component(name ${source} NAME_WE)
  velmora_test(${name} ${source} LIBS velmora_main)
endforeach()
if(TARGET test_sheets_shots)
  target_compile_definitions(test_sheets_shots PRIVATE
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}"
    VELMORA_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/sheets_shots")
endif()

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
