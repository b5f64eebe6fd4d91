#!/usr/bin/env bash
# The packages as a user gets them: unpacked with dpkg-deb -x into a throw-away root, run from there
# with the checkout and the build tree out of reach.
#   unpacked.sh server|game PACKAGES_DIR SOURCE_DIR BINARY_DIR
# Where user namespaces are allowed the run happens in a private mount namespace with empty folders
# mounted over the checkout and the build tree; everywhere the programs must not even name them.
set -euo pipefail
mode=$1 packages=$2 source_dir=${3:-$VELMORA_TREE} binary_dir=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z "${VELMORA_HIDDEN:-}" ]]; then
    work=$(mktemp -d /tmp/velmora-unpacked.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    root=$work/root
    mkdir -p "$root"
    shopt -s nullglob
    debs=("$packages"/velmora-data_*.deb)
    if [[ $mode == server ]]; then debs+=("$packages"/velmora-server_*.deb); else debs+=("$packages"/velmora_*.deb "$packages"/velmora-assets_*.deb); fi
    want=2
    [[ $mode == server ]] || want=3
    ((${#debs[@]} == want)) || { echo "FAIL: packages missing in $packages (run scripts/package)"; exit 1; }
    for d in "${debs[@]}"; do dpkg-deb -x "$d" "$root"; done
    # The helpers come along, since the checkout is about to disappear.
    cp "$0" "$here/x11.py" "$work/"
    # A release build carries no path of the checkout or the build tree.
    for exe in "$root"/usr/bin/*; do
        for tree in "$source_dir" "$binary_dir"; do
            if grep -qF "$tree" "$exe"; then echo "FAIL: $(basename "$exe") names $tree"; exit 1; fi
        done
    done
    export VELMORA_HIDDEN=$work VELMORA_TREE=$source_dir
    code=0
    if unshare --user --map-root-user --mount true 2>/dev/null; then
        echo "running with $source_dir and $binary_dir hidden"
        unshare --user --map-root-user --mount bash -c '
            mount -t tmpfs none "$1" && { [[ -d "$2" ]] && mount -t tmpfs none "$2" || true; } && shift 2 && exec bash "$@"' \
            _ "$source_dir" "$binary_dir" "$work/$(basename "$0")" "$mode" "$root" "$work" || code=$?
    else
        echo "no user namespaces here: running beside the checkout (the programs name none of it)"
        bash "$work/$(basename "$0")" "$mode" "$root" "$work" || code=$?
    fi
    # The first frame, for a look (written where the build tree was out of reach).
    if [[ $mode == game && -f "$work/first-frame.png" ]]; then cp "$work/first-frame.png" "$packages/first-frame.png"; fi
    exit $code
fi

# ---- inside: $2 is the unpacked root, $3 the work folder -------------------------------------------
root=$2 work=$3
cd "$work"
[[ -e "$source_dir/CMakeLists.txt" ]] && echo "(the checkout is still visible)"
fail() { echo "FAIL: $*"; exit 1; }

if [[ $mode == server ]]; then
    bin=$root/usr/bin
    "$bin/velmora-server" --version | grep -q "^velmora-server [0-9]" || fail "velmora-server --version"
    "$bin/velmora-cli" fresh 1700000000 >fresh.json || fail "velmora-cli fresh: $(cat fresh.json)"
    /usr/bin/python3 -c 'import json,sys; s=json.load(open("fresh.json")); sys.exit(0 if isinstance(s, dict) and s else 1)' \
        || fail "velmora-cli fresh printed no state"
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$bin/velmora-server" --listen "127.0.0.1:$port" --database "sqlite:$work/server.db" --access-log "" 2>server.log &
    pid=$!
    ok=""
    for _ in $(seq 1 100); do
        if reply=$(/usr/bin/python3 -c "import urllib.request as u; print(u.urlopen('http://127.0.0.1:$port/healthz', timeout=5).read().decode())" 2>/dev/null); then
            ok=$reply
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    [[ -n "$ok" ]] || { kill "$pid" 2>/dev/null; fail "no answer on /healthz: $(cat server.log)"; }
    grep -q '"ok": *true' <<<"$ok" || { kill "$pid"; fail "/healthz answered $ok"; }
    kill -TERM "$pid"
    wait "$pid" || fail "velmora-server exited $? after SIGTERM: $(cat server.log)"
    echo "ok: velmora-cli fresh, velmora-server --version, /healthz on port $port and a clean stop"
    exit 0
fi

# The game under its own X server with a throw-away home: the first frame must show, a close request
# must end it with status 0 and a freshly written save.
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
cat >session.sh <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
root=$1 work=$2
fail() { echo "FAIL: $*"; exit 1; }
"$root/usr/bin/velmora" --windowed >game.log 2>&1 &
pid=$!
shown=""
for _ in $(seq 1 120); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the game ended at start: $(cat game.log)"
    if /usr/bin/python3 "$work/x11.py" shot "$work/first-frame.png" >shot.txt; then shown=1; break; fi
done
[[ -n "$shown" ]] || { kill "$pid"; fail "the screen stayed blank ($(cat shot.txt)): $(cat game.log)"; }
echo "first frame: $(cat shot.txt)"
save=$HOME/.local/share/Velmora/TurtleVelmora/field-v2.json
[[ -f "$save" ]] || { kill "$pid"; fail "no save at $save after start"; }
before=$(stat -c %.9Y "$save")
sleep 0.1
/usr/bin/python3 "$work/x11.py" close || { kill "$pid"; fail "no window to close"; }
for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "the game did not end on the close request"; fi
wait "$pid"
code=$?
[[ $code -eq 0 ]] || fail "the game exited with status $code: $(cat game.log)"
after=$(stat -c %.9Y "$save")
[[ "$after" != "$before" ]] || fail "the save was not written on close"
/usr/bin/python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$save" || fail "the save is not JSON"
echo "ok: first frame drawn, closed with status 0, save written"
INNER
export SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1280x720x24 -br" bash session.sh "$root" "$work"
