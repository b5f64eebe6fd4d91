# One place for the warning flags every target of ours uses.
add_library(velmora_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")  # the browser build's emscripten
  # The same set as GCC's: clang's -Wall adds -Woverloaded-virtual, which GCC's leaves out; and
  # emscripten's inline JavaScript names its arguments $0, $1.
  target_compile_options(velmora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow-uncaptured-local -Wnon-virtual-dtor
    -Wno-overloaded-virtual -Wno-dollar-in-identifier-extension)
else()
  target_compile_options(velmora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
endif()
if(VELMORA_WERROR)
  target_compile_options(velmora_warnings INTERFACE -Werror)
endif()
if(VELMORA_DEV_BUILD)
  target_compile_definitions(velmora_warnings INTERFACE VELMORA_DEV_BUILD=1)
endif()
