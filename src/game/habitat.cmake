# velmora_habitat: the habitat view (a kit widget), its looks and its two shaders.
add_library(velmora_habitat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/habitat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/habitat_looks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders/water.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders/swimmer.cpp)
target_include_directories(velmora_habitat PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_habitat PUBLIC velmora_scene velmora_kit velmora_rules PRIVATE velmora_warnings)
target_compile_features(velmora_habitat PUBLIC cxx_std_20)
