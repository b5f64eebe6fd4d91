#!/usr/bin/env bash
# The velmora-web package made from a small stand-in for the web build, then installed beside the
# server the way a player's operator would: the server must find it without being told where, and
# send the compressed copies the package carries.
#   web_package.sh SOURCE_DIR VELMORA_SERVER
set -euo pipefail
source_dir=$1 server=$2
work=$(mktemp -d /tmp/velmora-web-package.XXXXXX)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [[ -f "$work/server.log" ]] && cat "$work/server.log"; exit 1; }

site=$work/site
mkdir -p "$site/icons"
/usr/bin/python3 - "$site" <<'PY'
import os, sys
site = sys.argv[1]
open(f"{site}/index.html", "w").write("<!doctype html><title>velmora</title>" + "<p>苔湾</p>" * 200)
open(f"{site}/velmora.3f9a1c2e.js", "w").write("var velmora = 1;\n" * 2000)
open(f"{site}/velmora.3f9a1c2e.wasm", "wb").write(b"\0asm\1\0\0\0" + bytes(range(256)) * 400)
open(f"{site}/icons/icon-192.png", "wb").write(os.urandom(2000))
open(f"{site}/.build-id", "w").write("not for players")
PY

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_DEV_BUILD=OFF \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DVELMORA_WEB_SITE_DIR="$site" >"$work/configure.log" 2>&1 || fail "configure: $(cat "$work/configure.log")"
cmake --build "$work/build" --target velmora_web_site velmora_packaging_files >"$work/build.log" 2>&1 \
    || fail "build: $(cat "$work/build.log")"
(cd "$work/build" && cpack -G DEB -D CPACK_COMPONENTS_ALL=web -B "$work/cpack" >"$work/cpack.log" 2>&1) \
    || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/cpack/velmora-web_*_all.deb 2>/dev/null) || fail "no velmora-web_*_all.deb"

[[ $(dpkg-deb -f "$deb" Architecture) == all ]] || fail "velmora-web is not architecture all"
out=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1) || true
echo "$out"
grep -q '^E: ' <<<"$out" && fail "lintian reports errors"

root=$work/root
dpkg-deb -x "$deb" "$root"
web=$root/usr/share/velmora/web
for f in index.html index.html.br index.html.gz velmora.3f9a1c2e.js.br velmora.3f9a1c2e.wasm.gz icons/icon-192.png; do
    [[ -f "$web/$f" ]] || fail "the package has no $f"
done
[[ ! -e "$web/.build-id" ]] || fail "a dot-file was packaged"
[[ ! -e "$web/icons/icon-192.png.br" ]] || fail "a PNG got a compressed copy"
cmp -s "$web/velmora.3f9a1c2e.js" "$site/velmora.3f9a1c2e.js" || fail "the script changed on the way"
[[ $(brotli -dc "$web/velmora.3f9a1c2e.js.br") == $(cat "$site/velmora.3f9a1c2e.js") ]] || fail "the brotli copy is not the script"

# The server as installed: /usr/bin beside /usr/share/velmora/{data,web}.
mkdir -p "$root/usr/bin"
cp "$server" "$root/usr/bin/velmora-server"
cp -r "$source_dir/data" "$root/usr/share/velmora/data"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env -u VELMORA_WEB_DIR "$root/usr/bin/velmora-server" --listen "127.0.0.1:$port" --database "sqlite:$work/server.db" \
    --access-log "" 2>"$work/server.log" &
pid=$!
/usr/bin/python3 - "$port" "$web" <<'PY' || fail "the installed server did not serve the package"
import sys, time, urllib.request
port, web = sys.argv[1], sys.argv[2]
def get(path, **headers):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", headers=headers)
    with urllib.request.urlopen(req, timeout=5) as r:
        return r.status, r.headers, r.read()
for _ in range(100):
    try:
        get("/healthz")
        break
    except OSError:
        time.sleep(0.1)
status, headers, body = get("/", **{"Accept-Encoding": "gzip, deflate, br"})
assert status == 200, status
assert headers["Content-Encoding"] == "br", headers
assert body == open(f"{web}/index.html.br", "rb").read(), "not the packaged copy"
assert headers["Cache-Control"] == "no-cache", headers
assert "frame-ancestors 'none'" in headers["Content-Security-Policy"], headers
status, headers, body = get("/velmora.3f9a1c2e.wasm")
assert headers["Content-Type"] == "application/wasm", headers
assert "immutable" in headers["Cache-Control"], headers
assert body == open(f"{web}/velmora.3f9a1c2e.wasm", "rb").read()
print("ok: / and the wasm served from the installed package")
PY
kill -TERM "$pid"
wait "$pid" || fail "velmora-server exited $? after SIGTERM"
pid=""
echo "ok: velmora-web is architecture all, lintian-clean, and served by the installed server"
