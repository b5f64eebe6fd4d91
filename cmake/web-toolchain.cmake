# The browser build: Debian's emscripten, with the libraries scripts/build-libs made from Debian's
# source packages. VELMORA_WEB_LIBS names that prefix; left unset, build-libs is asked for it (it
# builds the libraries the first time, and answers at once after that).
if(NOT VELMORA_WEB_LIBS AND DEFINED ENV{VELMORA_WEB_LIBS})
  set(VELMORA_WEB_LIBS "$ENV{VELMORA_WEB_LIBS}")
endif()
if(NOT VELMORA_WEB_LIBS)
  get_filename_component(_velmora_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  execute_process(COMMAND "${_velmora_root}/scripts/build-libs" web -j 6
    OUTPUT_VARIABLE VELMORA_WEB_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _velmora_libs_rc)
  if(NOT _velmora_libs_rc EQUAL 0)
    message(FATAL_ERROR "scripts/build-libs web failed; the browser build has no libraries")
  endif()
endif()
if(NOT EXISTS "${VELMORA_WEB_LIBS}/.complete")
  message(FATAL_ERROR "VELMORA_WEB_LIBS=${VELMORA_WEB_LIBS} is not a finished library prefix")
endif()
set(VELMORA_WEB_LIBS "${VELMORA_WEB_LIBS}" CACHE PATH "The browser build's library prefix" FORCE)

# emscripten's tools write into their library cache and need Debian's acorn: a writable copy of
# the cache lives in the prefix. These reach configure-time checks through the environment and the
# build's compile and link steps through the launchers.
set(ENV{EM_CACHE} "${VELMORA_WEB_LIBS}/emcache")
set(ENV{EM_FROZEN_CACHE} "")
set(ENV{NODE_PATH} "/usr/share/nodejs")
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WEB_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(VELMORA_EMSCRIPTEN_ENV env "EM_CACHE=${VELMORA_WEB_LIBS}/emcache" EM_FROZEN_CACHE= NODE_PATH=/usr/share/nodejs
    CACHE INTERNAL "")

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH "${VELMORA_WEB_LIBS}")
list(APPEND CMAKE_PREFIX_PATH "${VELMORA_WEB_LIBS}")
set(CMAKE_CXX_LINKER_LAUNCHER ${VELMORA_EMSCRIPTEN_ENV})
# The game throws and catches C++ exceptions (data errors, parse failures): on in every object.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
