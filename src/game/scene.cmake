# velmora_scene: the habitat scene's pure parts: the turtle's motion, the decor projection, the scene
# model and the gestures. No SDL, no GL, so that the tests and the benchmarks run it without a window.
add_library(velmora_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/turtle_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decor_pose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/habitat_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/habitat_gestures.cpp)
target_include_directories(velmora_scene PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_scene PUBLIC velmora_rules PRIVATE velmora_warnings)
target_compile_features(velmora_scene PUBLIC cxx_std_20)
