#!/usr/bin/env bash
# Copies a built web client into the folder that ships, with a brotli (.br) and a gzip (.gz) copy
# beside every file that compresses, which velmora-server sends to browsers that take them.
#   precompress.sh SITE_DIR OUT_DIR
# Dot-files stay behind (the server never serves them), symlinks are copied as the files they name,
# and a copy the build already made is kept as it is. Pictures, sound and WOFF2 fonts are
# compressed already and get no copies; a copy that is not smaller than its file is dropped.
set -euo pipefail
(($# == 2)) || { echo "usage: precompress.sh SITE_DIR OUT_DIR" >&2; exit 2; }
site=$(realpath "$1") out=$(realpath -m "$2")
[[ -f "$site/index.html" ]] || { echo "precompress: $site holds no index.html: build the web client first" >&2; exit 1; }
command -v brotli >/dev/null || { echo "precompress: the brotli command is missing (apt-get install brotli)" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
(cd "$site" && find -L . -name '.?*' -prune -o -type f -print0) | while IFS= read -r -d '' f; do
    mkdir -p "$out/$(dirname "$f")"
    cp -L "$site/$f" "$out/$f"
done

# One file's copies; brotli at its densest, since the files are compressed once here and downloaded
# by every player. Files go four at a time: a web build's wasm alone takes seconds.
compress() {
    local f=$1 coding
    case "$f" in
        *.html|*.js|*.mjs|*.wasm|*.data|*.json|*.webmanifest|*.svg|*.css|*.txt|*.ico|*.ttf|*.xml|*.map) ;;
        *) return 0 ;;
    esac
    for coding in br gz; do
        [[ -e "$f.$coding" ]] && continue
        if [[ $coding == br ]]; then brotli -q 11 -c "$f" >"$f.br"; else gzip -9nc "$f" >"$f.gz"; fi
        (($(stat -c %s "$f.$coding") < $(stat -c %s "$f"))) || rm "$f.$coding"
    done
}
export -f compress
# A copy made while find still runs is listed too, but no .br or .gz matches the types above.
(cd "$out" && find . -type f -print0 | xargs -0 -r -n 1 -P 4 bash -c 'compress "$1"' _)
