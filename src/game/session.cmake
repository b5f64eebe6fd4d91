# velmora_session: the session object Velmora, on the rules engine and the platform adapters.
add_library(velmora_session STATIC ${CMAKE_CURRENT_LIST_DIR}/velmora.cpp ${CMAKE_CURRENT_LIST_DIR}/sound_volumes.cpp)
target_include_directories(velmora_session PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_session PUBLIC velmora_rules velmora_rules_host velmora_protocol velmora_platform PRIVATE velmora_warnings)
target_compile_definitions(velmora_session PRIVATE VELMORA_ENDPOINT="${VELMORA_ENDPOINT}")

# A shipped build sends passwords and the session token to this address, so it has to be HTTPS
# unless the server is on this very machine.
if(NOT VELMORA_DEV_BUILD AND VELMORA_ENDPOINT MATCHES "^http://"
   AND NOT VELMORA_ENDPOINT MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
  message(FATAL_ERROR "VELMORA_ENDPOINT ${VELMORA_ENDPOINT}: a release build needs an https:// server address")
endif()
