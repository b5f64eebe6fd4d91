# velmora_std_streams: the standard streams in binary mode, for the command-line tools. No SDL.
if(WIN32)
  add_library(velmora_std_streams STATIC ${CMAKE_CURRENT_LIST_DIR}/windows/std_streams_windows.cpp)
else()
  add_library(velmora_std_streams STATIC ${CMAKE_CURRENT_LIST_DIR}/posix/std_streams_posix.cpp)
endif()
target_include_directories(velmora_std_streams PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_std_streams PRIVATE velmora_warnings)
