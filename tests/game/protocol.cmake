# The protocol module the game, the server and the tools share.
velmora_test(velmora_protocol_tests ${CMAKE_CURRENT_LIST_DIR}/test_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_server_address.cpp LIBS velmora_protocol)
