# velmora_scene: the habitat scene's pure math, the turtle's motion and the decor projection.
# No SDL, no GL, so that the tests and the benchmarks run it without a window.
#
# The motion is built with the scene shapes the art pipeline paints the backgrounds from, so a change
# to the file repaints the art and rebuilds the motion together; nothing reads it at run time.
set(VELMORA_SCENE_SHAPES_FILE ${PROJECT_SOURCE_DIR}/assets/scene_shapes.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMORA_SCENE_SHAPES_FILE})
file(READ ${VELMORA_SCENE_SHAPES_FILE} VELMORA_SCENE_SHAPES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/scene_shapes.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/scene_shapes.cpp @ONLY)
add_library(velmora_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/turtle_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decor_pose.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/scene_shapes.cpp)
target_include_directories(velmora_scene PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_scene PUBLIC velmora_rules PRIVATE velmora_warnings)
target_compile_features(velmora_scene PUBLIC cxx_std_20)
