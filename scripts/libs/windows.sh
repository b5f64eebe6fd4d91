# The Windows build's libraries, cross-built with mingw-w64 (posix threads) from Debian's source
# packages as static libraries, so velmora.exe needs nothing but Windows' own DLLs.
# Sourced by scripts/build-libs, which provides fetch_source, JOBS and LIBS_WORK.

LIB_PACKAGES=(zlib libpng1.6 libjpeg-turbo freetype harfbuzz libwebp libogg libvorbis libsodium curl
    libepoxy libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer nlohmann-json3)

WIN_HOST=x86_64-w64-mingw32
WIN_TOOLCHAIN_FILE="$(cd "$LIBS_SCRIPTS/../.." && pwd)/cmake/mingw-w64.cmake"

target_toolchain_id() {
    "$WIN_HOST-gcc-posix" --version | head -n 1
    "$WIN_HOST-g++-posix" --version | head -n 1
    cmake --version | head -n 1
    meson --version
    cat "$WIN_TOOLCHAIN_FILE"
}

# One CMake project, configured against the prefix by the game's own toolchain file, so the
# libraries and the game agree on compiler, flags and where to look.
win_cmake() {
    local src=$1 prefix=$2; shift 2
    local build="$src/build-windows"
    cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN_FILE" -DVELMORA_WINDOWS_LIBS="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
    cmake --build "$build" -j "$JOBS"
    cmake --install "$build"
}

# Autotools projects (zlib's own configure script, libsodium) take the compilers by name.
win_env() {
    export CC="ccache $WIN_HOST-gcc-posix" CXX="ccache $WIN_HOST-g++-posix"
    export AR=$WIN_HOST-ar RANLIB=$WIN_HOST-ranlib RC=$WIN_HOST-windres STRIP=$WIN_HOST-strip
    export CFLAGS="-O2" PKG_CONFIG_LIBDIR="$1/lib/pkgconfig" PKG_CONFIG_PATH=""
}

build_zlib() {
    local src; src=$(fetch_source zlib)
    # Debian's source lacks win32/Makefile.gcc; zlib's configure knows mingw from CHOST.
    (cd "$src" && win_env "$1" && CHOST=$WIN_HOST ./configure --static --prefix="$1" &&
        make -j "$JOBS" libz.a && make install)
}

build_libpng() {
    win_cmake "$(fetch_source libpng1.6)" "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF
}

build_libjpeg_turbo() {
    # Without its SIMD code, which needs nasm.
    win_cmake "$(fetch_source libjpeg-turbo)" "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
}

build_freetype() {
    # HarfBuzz comes after FreeType and needs it; SDL2_ttf joins the two itself. No PNG glyphs:
    # the game's fonts have none, and SDL2_ttf's config would not link libpng for them.
    win_cmake "$(fetch_source freetype)" "$1" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

build_harfbuzz() {
    win_cmake "$(fetch_source harfbuzz)" "$1" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
        -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF
    # Its config links Threads::Threads without looking for it.
    sed -i '1i include(CMakeFindDependencyMacro)\nfind_dependency(Threads)' "$1/lib/cmake/harfbuzz/harfbuzzConfig.cmake"
}

build_libwebp() {
    win_cmake "$(fetch_source libwebp)" "$1" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
        -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
        -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
        -DWEBP_BUILD_EXTRAS=OFF
}

build_libogg() { win_cmake "$(fetch_source libogg)" "$1" -DINSTALL_DOCS=OFF; }

build_libvorbis() { win_cmake "$(fetch_source libvorbis)" "$1"; }

build_libsodium() {
    local src; src=$(fetch_source libsodium)
    # Debian's source carries no configure script.
    (cd "$src" && win_env "$1" && ./autogen.sh -s >/dev/null 2>&1 || (cd "$src" && autoreconf -fi))
    (cd "$src" && win_env "$1" && ./configure --host=$WIN_HOST --prefix="$1" --disable-shared \
        --enable-static --disable-pie && make -j "$JOBS" && make install)
}

build_curl() {
    # Schannel is Windows' own TLS and certificate store: no OpenSSL and no CA bundle to ship. The
    # bundle curl would find on this Linux machine must not become the default: with a CA file set,
    # Schannel trusts that file instead of the store, and on Windows it does not exist.
    win_cmake "$(fetch_source curl)" "$1" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
        -DBUILD_CURL_EXE=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON -DPICKY_COMPILER=OFF
}

build_libepoxy() {
    local src cross; src=$(fetch_source libepoxy)
    cross="$LIBS_WORK/meson-cross.txt"
    cat >"$cross" <<CROSS
[binaries]
c = ['ccache', '$WIN_HOST-gcc-posix']
cpp = ['ccache', '$WIN_HOST-g++-posix']
ar = '$WIN_HOST-ar'
strip = '$WIN_HOST-strip'
windres = '$WIN_HOST-windres'
pkg-config = 'pkg-config'

[properties]
pkg_config_libdir = '$1/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
    meson setup "$src/build-windows" "$src" --cross-file "$cross" --prefix "$1" --libdir lib \
        --buildtype release --default-library static -Dtests=false -Degl=no -Dglx=no -Dx11=false
    ninja -C "$src/build-windows" -j "$JOBS" install
}

build_libsdl2() {
    win_cmake "$(fetch_source libsdl2)" "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# The static-only SDL2_* builds export NAME::NAME-static alone; consumers (the game among them) link
# NAME::NAME, the name a shared build gives and the one SDL2 itself provides in its static build.
static_alias() {
    cat >>"$1/lib/cmake/$2/$2Config.cmake" <<ALIAS

# Added by the game's library build: the usual name for the static library.
if(TARGET $2::$2-static AND NOT TARGET $2::$2)
    add_library($2::$2 INTERFACE IMPORTED)
    set_target_properties($2::$2 PROPERTIES INTERFACE_LINK_LIBRARIES $2::$2-static)
endif()
ALIAS
}

build_libsdl2_ttf() {
    win_cmake "$(fetch_source libsdl2-ttf)" "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
        -DSDL2TTF_SAMPLES=OFF
    static_alias "$1" SDL2_ttf
}

build_libsdl2_image() {
    # libpng and libjpeg, as in Debian's own SDL2_image, rather than the stb_image stand-ins: the
    # pictures and photos decode and encode as on Linux. WebP, the format of most packaged pictures,
    # goes through libwebp.
    win_cmake "$(fetch_source libsdl2-image)" "$1" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
        -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
        -DSDL2IMAGE_WEBP=ON -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF
    static_alias "$1" SDL2_image
}

build_libsdl2_mixer() {
    win_cmake "$(fetch_source libsdl2-mixer)" "$1" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_OPUS=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF
    static_alias "$1" SDL2_mixer
}

build_nlohmann_json() {
    win_cmake "$(fetch_source nlohmann-json3)" "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_libs() {
    local prefix=$1 step
    export CCACHE_BASEDIR="$LIBS_WORK"
    for step in zlib libpng libjpeg_turbo freetype harfbuzz libwebp libogg libvorbis libsodium curl libepoxy \
        libsdl2 libsdl2_ttf libsdl2_image libsdl2_mixer nlohmann_json; do
        echo "=== $step" >&2
        "build_$step" "$prefix" || { echo "build-libs: $step failed" >&2; return 1; }
    done
}
