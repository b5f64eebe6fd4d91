# The sheets (src/ui/sheets/: the host, the registry, the shared parts and one file pair per sheet;
# every source there joins by itself), the specimen mat and the growth chart, all built into the
# main screen's library.
file(GLOB VELMORA_SHEET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sheets/*.cpp)
target_sources(velmora_main PRIVATE
  ${VELMORA_SHEET_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/illustration_mat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/growth_chart.cpp)
