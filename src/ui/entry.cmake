# The entry screens (login card, first meeting, journey button) join the main screen's library.
target_sources(velmora_main PRIVATE ${CMAKE_CURRENT_LIST_DIR}/entry.cpp)
# The journey button sends the explorer through the habitat view itself.
target_link_libraries(velmora_main PUBLIC velmora_habitat)
