# velmora_habitat: the habitat view (a kit widget), its looks and its two shaders.
add_library(velmora_habitat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/habitat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/habitat_looks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders/water.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders/swimmer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders/scene_light.cpp)
target_include_directories(velmora_habitat PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_habitat PUBLIC velmora_scene velmora_kit velmora_rules PRIVATE velmora_warnings)
target_compile_features(velmora_habitat PUBLIC cxx_std_20)

# velmora_species_layout: the species pictures' shared layout (shell, pivots, part codes) written by
# the art pipeline's own numbers at build time, for the swimmer shader, the part-mask reader and the
# stand-in art, so that none of them can drift from the pictures.
set(VELMORA_LAYOUT_HEADER ${CMAKE_BINARY_DIR}/generated/game/species_layout.hpp)
add_custom_command(OUTPUT ${VELMORA_LAYOUT_HEADER}
  COMMAND ${VELMORA_PYTHON} ${PROJECT_SOURCE_DIR}/assets/pipeline/layout_header.py ${VELMORA_LAYOUT_HEADER}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/pipeline/layout_header.py ${PROJECT_SOURCE_DIR}/assets/pipeline/species.py
          ${PROJECT_SOURCE_DIR}/assets/pipeline/svgkit.py
  COMMENT "Writing the species layout header"
  VERBATIM)
add_custom_target(velmora_species_layout_header DEPENDS ${VELMORA_LAYOUT_HEADER})
add_library(velmora_species_layout INTERFACE)
target_include_directories(velmora_species_layout INTERFACE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(velmora_species_layout velmora_species_layout_header)
target_link_libraries(velmora_habitat PUBLIC velmora_species_layout)
