# The browser build's libraries, compiled with Debian's emscripten into static archives.
# SDL2_image decodes PNG and JPEG with its built-in stb_image and writes them with its built-in
# miniz and tiny_jpeg, so neither libpng nor zlib (nor libjpeg) is needed in the page.
# Single-threaded throughout: the page needs no cross-origin isolation headers that way.
# The prefix also holds a writable copy of emscripten's system library cache (emcache/), which the
# game's own build uses, so that nothing is written under /usr.

LIB_PACKAGES=(libwebp freetype harfbuzz libogg libvorbis libsodium nlohmann-json3
    libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer)

target_toolchain_id() { emcc --version 2>/dev/null | head -n 1; }

# emscripten's tools need a writable cache and Debian's acorn; the game's build sets the same.
web_env() {
    export EM_CACHE="$1/emcache" EM_FROZEN_CACHE="" NODE_PATH=/usr/share/nodejs
    export CFLAGS="-O2" CXXFLAGS="-O2"
}

web_cmake() {
    local src=$1 prefix=$2; shift 2
    emcmake cmake -G Ninja -S "$src" -B "$src/web-build" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" &&
        cmake --build "$src/web-build" -j "$JOBS" &&
        cmake --install "$src/web-build"
}

# Autotools sources: the system's config.sub knows the wasm32 host their own copies predate.
web_configure() {
    local src=$1 prefix=$2; shift 2
    (cd "$src" && { [[ -x configure ]] || NOCONFIGURE=1 ./autogen.sh; } &&
        for aux in . build-aux; do
            [[ -f $aux/config.sub ]] && cp /usr/share/misc/config.sub /usr/share/misc/config.guess "$aux/"
        done
        emconfigure ./configure --prefix="$prefix" --host=wasm32-unknown-emscripten \
            --disable-shared --enable-static "$@" &&
        emmake make -j "$JOBS" install)
}

build_libs() {
    # Every step must succeed: the caller reads only the status of the whole.
    local prefix=$1 src
    rm -rf "$prefix/emcache"
    cp -a /usr/share/emscripten/cache "$prefix/emcache" && chmod -R u+w "$prefix/emcache" || return 1
    web_env "$prefix"

    src=$(fetch_source libwebp) || return 1
    web_cmake "$src" "$prefix" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
        -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF || return 1

    src=$(fetch_source freetype) || return 1
    web_cmake "$src" "$prefix" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON || return 1

    src=$(fetch_source harfbuzz) || return 1
    web_cmake "$src" "$prefix" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
        -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON || return 1

    # Their CMake size checks fail under emscripten; their configure scripts work.
    src=$(fetch_source libogg) || return 1
    web_configure "$src" "$prefix" || return 1
    src=$(fetch_source libvorbis) || return 1
    web_configure "$src" "$prefix" --with-ogg="$prefix" --disable-oggtest --disable-docs --disable-examples || return 1

    src=$(fetch_source libsodium) || return 1
    web_configure "$src" "$prefix" --without-pthreads --disable-ssp --disable-asm --disable-pie || return 1

    src=$(fetch_source nlohmann-json3) || return 1
    web_cmake "$src" "$prefix" -DJSON_BuildTests=OFF -DJSON_Install=ON || return 1

    src=$(fetch_source libsdl2) || return 1
    web_cmake "$src" "$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
        -DSDL_PTHREADS=OFF || return 1

    src=$(fetch_source libsdl2-ttf) || return 1
    web_cmake "$src" "$prefix" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
        -DSDL2_DIR="$prefix/lib/cmake/SDL2" || return 1

    src=$(fetch_source libsdl2-image) || return 1
    web_cmake "$src" "$prefix" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
        -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_WEBP=ON \
        -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
        -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_BMP=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2" || return 1

    src=$(fetch_source libsdl2-mixer) || return 1
    web_cmake "$src" "$prefix" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2" || return 1

    # The game links with C++ exceptions on; building those system libraries now keeps the
    # game's first build from writing into the cache.
    printf '#include <stdexcept>\nint main(){try{throw std::runtime_error("x");}catch(...){}}\n' > "$LIBS_WORK/warm.cpp"
    em++ -fexceptions -O2 "$LIBS_WORK/warm.cpp" -o "$LIBS_WORK/warm.js" -sFETCH=1 -sMAX_WEBGL_VERSION=2 -lidbfs.js
}
