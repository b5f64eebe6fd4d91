# The habitat view: configuring, animation, drawing and gestures without a GPU, and the two shaders
# and the drawn scene on an offscreen GL context (skipped where none can be made).
velmora_test(velmora_habitat_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_habitat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_habitat_input.cpp
  LIBS velmora_stand_in_art velmora_rules_host)
velmora_test(velmora_habitat_gl_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_habitat_gl.cpp
  LIBS velmora_stand_in_art velmora_rules_host)
set_tests_properties(${velmora_habitat_gl_tests_TESTS} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")

# Writes pictures of the scene to look at: habitat_snapshot <dir> [packaged folder].
add_executable(habitat_snapshot ${CMAKE_CURRENT_LIST_DIR}/habitat_snapshot.cpp)
target_link_libraries(habitat_snapshot PRIVATE velmora_stand_in_art velmora_rules_host velmora_warnings)
target_compile_definitions(habitat_snapshot PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
