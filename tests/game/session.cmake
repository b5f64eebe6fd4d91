# The session object: unit tests on fakes, and integration tests against a small HTTP server on
# loopback that the tests start themselves.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB VELMORA_SESSION_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_velmora*.cpp)
velmora_test(velmora_session_tests ${VELMORA_SESSION_TESTS} LIBS velmora_session PkgConfig::HTTPLIB)
# The preferences' sound volumes, on the session's fakes.
velmora_test(velmora_sound_volumes_tests ${CMAKE_CURRENT_LIST_DIR}/test_sound_volumes.cpp LIBS velmora_session)

# The session against the real game server, started in-process on loopback by the server tests'
# fixture.
if(VELMORA_BUILD_SERVER)
  velmora_test(velmora_live_session_tests ${CMAKE_CURRENT_LIST_DIR}/live_session.cpp ${PROJECT_SOURCE_DIR}/tests/server/server_fixture.cpp
    LIBS velmora_session velmora_server velmora_http_client PkgConfig::HTTPLIB)
  target_include_directories(velmora_live_session_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
endif()
