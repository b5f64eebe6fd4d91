# Shared by scripts/build-libs: Debian source packages into a kept prefix.
# The target scripts (scripts/libs/<target>.sh) define LIB_PACKAGES (Debian source package names),
# target_toolchain_id (prints the compiler's identity, part of the key) and build_libs PREFIX SRC.
# Helpers here: deb_src_ready, fetch_source NAME (prints the unpacked source folder).

libs_root() { echo "${VELMORA_LIBS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/libs}"; }

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs a deb-src entry for the archive the machine already uses; add one beside the
# deb entry (same URIs, suites and key) when none exists.
deb_src_ready() {
    if apt-cache showsrc zlib 2>/dev/null | grep -q '^Package: zlib'; then return 0; fi
    local list=/etc/apt/sources.list.d/velmora-deb-src.sources
    echo "build-libs: adding a deb-src entry ($list)" >&2
    as_root tee "$list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    as_root apt-get update -qq
}

# The version apt would fetch for a source package (part of the prefix key).
source_version() {
    apt-cache showsrc "$1" 2>/dev/null | awk -v p="$1" '$1=="Package:"{ok=($2==p)} ok&&$1=="Version:"{print $2; exit}'
}

# Downloads (once, into the kept source cache) and unpacks a source package; prints its folder.
fetch_source() {
    local name=$1 version dl work
    version=$(source_version "$name")
    [[ -n "$version" ]] || { echo "build-libs: no source package $name" >&2; return 1; }
    dl="$(libs_root)/sources/${name}_${version}"
    if [[ ! -f "$dl/.done" ]]; then
        rm -rf "$dl"; mkdir -p "$dl"
        (cd "$dl" && apt-get source --download-only -qq "$name=$version" >&2) || return 1
        touch "$dl/.done"
    fi
    work="$LIBS_WORK/$name"
    if [[ ! -d "$work" ]]; then
        mkdir -p "$work"
        (cd "$work" && dpkg-source --no-check --skip-debianization -x "$dl"/*.dsc src >/dev/null 2>&1 ||
            dpkg-source --no-check -x "$dl"/*.dsc src >/dev/null) || return 1
    fi
    echo "$work/src"
}

# The key: this script, the target's script, the toolchain and every source package's version.
libs_key() {
    {
        cat "$LIBS_SCRIPTS/common.sh" "$LIBS_SCRIPTS/$LIBS_TARGET.sh"
        target_toolchain_id
        local p; for p in "${LIB_PACKAGES[@]}"; do echo "$p $(source_version "$p")"; done
    } | sha256sum | cut -c1-16
}
