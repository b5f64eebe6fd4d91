velmora_test(test_main ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp LIBS velmora_main)
# Drawing on demand in the real game shell, on a hidden GL window.
velmora_test(test_frames ${CMAKE_CURRENT_LIST_DIR}/test_frames.cpp LIBS velmora_main)
if(TARGET test_frames)
  target_compile_definitions(test_frames PRIVATE
    VELMORA_PACKAGE_DIR="${VELMORA_PACKAGE_DIR}"
    VELMORA_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/frames_shots")
endif()
