# The habitat scene's math: the turtle's motion and the decor projection, without a window.
velmora_test(velmora_scene_tests
  ${CMAKE_CURRENT_LIST_DIR}/test_turtle_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_decor_pose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_habitat_gestures.cpp
  LIBS velmora_scene)
