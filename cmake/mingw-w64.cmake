# Cross-building for 64-bit Windows with Debian's mingw-w64, for the game and for the libraries it
# links (scripts/build-libs windows builds those with this same file).
# VELMORA_WINDOWS_LIBS (cache variable or environment) names the prefix the libraries are in;
# everything is found there and nowhere on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread and std::mutex need it with this compiler.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
find_program(VELMORA_CCACHE ccache)
if(VELMORA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMORA_CCACHE})
endif()

if(NOT VELMORA_WINDOWS_LIBS AND DEFINED ENV{VELMORA_WINDOWS_LIBS})
  set(VELMORA_WINDOWS_LIBS "$ENV{VELMORA_WINDOWS_LIBS}")
endif()
if(NOT VELMORA_WINDOWS_LIBS)
  message(FATAL_ERROR "VELMORA_WINDOWS_LIBS is not set: build the libraries first, e.g.\n"
    "  VELMORA_WINDOWS_LIBS=$(scripts/build-libs windows) cmake --preset windows")
endif()
set(VELMORA_WINDOWS_LIBS "${VELMORA_WINDOWS_LIBS}" CACHE PATH "Prefix of the Windows libraries")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_LIBS)

set(CMAKE_FIND_ROOT_PATH ${VELMORA_WINDOWS_LIBS} /usr/x86_64-w64-mingw32)
set(CMAKE_PREFIX_PATH ${VELMORA_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's .pc files, and with --static, so every library a static
# library needs is named on the link line.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WINDOWS_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# Static libgcc and libstdc++ (and winpthread through -static): the program then imports only
# Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
