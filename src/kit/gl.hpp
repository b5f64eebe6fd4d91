// The one place that picks the GL headers: libepoxy's loader on the desktop, the browser's WebGL 2
// through emscripten's GLES 3 headers. Every call the kit makes is in OpenGL ES 3.0 core.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
