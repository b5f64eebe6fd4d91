# The browser build's SDL libraries, found once for every folder: their static builds name their
# targets NAME::NAME-static only, and the game's folders link NAME::NAME.
# SDL2_image decodes JPEG and PNG with its own stb_image here, yet its package file still asks for
# libjpeg and libpng: empty stand-ins answer it.
foreach(stand_in JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${stand_in})
    add_library(${stand_in} INTERFACE IMPORTED GLOBAL)
  endif()
endforeach()
# emscripten's sysroot has a package file of its own for SDL2 (its downloaded "port"): ours first.
foreach(lib SDL2 SDL2_ttf SDL2_image SDL2_mixer)
  set(${lib}_DIR "${VELMORA_WEB_LIBS}/lib/cmake/${lib}" CACHE PATH "" FORCE)
  find_package(${lib} REQUIRED CONFIG GLOBAL)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# Link settings of the page (src/app): WebGL 2 only, the browser's fetch, IndexedDB under the
# per-user folder, memory that grows, one thread and no ASYNCIFY (the frame loop runs on the
# browser's animation frames). SDL2 built outside emscripten's ports needs two of emscripten's
# library functions kept; CMake would mangle their "$", so they go through a response file.
file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.rsp
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n")
set(VELMORA_WEB_LINK_OPTIONS
  -fexceptions
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sFETCH=1 -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,ccall,UTF8ToString]
  -sEXPORTED_FUNCTIONS=[_main,_velmora_page_event,_velmora_page_text,_velmora_page_texts]
  "@${CMAKE_BINARY_DIR}/web-library-funcs.rsp")
