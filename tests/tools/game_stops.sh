#!/usr/bin/env bash
# The game stopped from outside while a save is being written: each stop signal ends it in order with
# the save on disk, as does the X server going away; and with no display it does not start at all.
#   game_stops.sh VELMORA VELMORA_CLI [XVFB]
set -uo pipefail
# Job control: background children get SIGINT and SIGQUIT as a terminal would send them, not ignored.
set -m
game=$1 cli=$2 xvfb=${3:-}
failed=0
tmp=$(mktemp -d)
children=()
cleanup() {
    for pid in "${children[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT
say() { echo "FAIL $*"; failed=1; }

T=1767225600
export SDL_AUDIODRIVER=dummy VELMORA_CLOCK_OVERRIDE=$T VELMORA_TRACE_START=1
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

# A fresh home holding a save last settled before T: the start settles it to T and saves that.
fresh_home() {
    export HOME=$tmp/$1 XDG_DATA_HOME=$tmp/$1/share
    saves=$XDG_DATA_HOME/Velmora/TurtleVelmora
    mkdir -p "$saves"
    "$cli" fresh $((T - 1000)) >"$saves/field-v2.json"
}
settled_at() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["last"])' "$saves/field-v2.json" 2>/dev/null; }
# Waits for the game to end, up to 20 s (then it is killed: it did not stop); its status.
reap() {
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
    wait "$1"
}
# Waits up to 20 s for a line of the start trace.
wait_for() {
    for _ in $(seq 200); do
        grep -qs "start $1" "$2" && return 0
        sleep 0.1
    done
    return 1
}

# No display at all: one line, status 1, and the save untouched.
fresh_home nodisplay
before=$(cat "$saves/field-v2.json")
start_ns=$(date +%s%N)
timeout 20 "$game" --windowed >"$tmp/out" 2>"$tmp/err"; rc=$?
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
[[ $rc -eq 1 ]] || say "no display: status $rc, not 1"
[[ $(grep -cv '^velmora: start' "$tmp/err") -eq 1 ]] || say "no display: not one line: $(cat "$tmp/err")"
grep -q "no display could be opened" "$tmp/err" || say "no display: $(cat "$tmp/err")"
[[ "$(cat "$saves/field-v2.json")" == "$before" ]] || say "no display: the save was rewritten"
echo "no display: status $rc after $elapsed_ms ms"

# Each stop signal while the start's save waits 1.5 s on a slowed disk.
export SDL_VIDEODRIVER=offscreen VELMORA_SLOW_SAVE_MS=1500
for sig in HUP QUIT TERM INT; do
    fresh_home "sig$sig"
    "$game" --windowed >"$tmp/out" 2>"$tmp/err.$sig" &
    pid=$!
    children+=("$pid")
    wait_for "session ready" "$tmp/err.$sig" || say "SIG$sig: the game did not start: $(cat "$tmp/err.$sig")"
    kill -"$sig" "$pid"
    reap "$pid"; rc=$?
    [[ $rc -eq 0 ]] || say "SIG$sig: status $rc, not an orderly stop"
    [[ "$(settled_at)" == "$T" ]] || say "SIG$sig: the save in flight was lost (last $(settled_at))"
    ls "$saves" | grep -q '\.tmp$' && say "SIG$sig: a temporary file was left: $(ls "$saves")"
    [[ $failed -eq 0 ]] && echo "ok SIG$sig"
done

# The X server goes away under the running game.
if [[ -n "$xvfb" ]]; then
    unset SDL_VIDEODRIVER
    fresh_home xloss
    "$xvfb" -displayfd 1 -screen 0 1280x720x24 -nolisten tcp >"$tmp/display" 2>/dev/null &
    server=$!
    children+=("$server")
    for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
    export DISPLAY=:$(head -n1 "$tmp/display")
    "$game" --windowed >"$tmp/out" 2>"$tmp/err.x" &
    pid=$!
    children+=("$pid")
    wait_for "window open" "$tmp/err.x" || say "X: the game did not open its window: $(cat "$tmp/err.x")"
    kill -9 "$server"
    reap "$pid"; rc=$?
    [[ $rc -eq 1 ]] || say "X server lost: status $rc, not 1"
    grep -q "connection to the display was lost" "$tmp/err.x" || say "X server lost: $(cat "$tmp/err.x")"
    [[ "$(settled_at)" == "$T" ]] || say "X server lost: the save in flight was lost (last $(settled_at))"
    [[ $failed -eq 0 ]] && echo "ok X server lost"
fi
exit $failed
