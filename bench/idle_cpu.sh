#!/usr/bin/env bash
# CPU the real game uses while the player does nothing, under Xvfb at 1920 x 1080 on Mesa's
# software renderer (where drawing is CPU: the figure is game + driver, every thread of the
# process, read from /proc/<pid>/stat). With no window manager the window is made to cover the
# screen by the script, as full screen would. Three cases, each a fresh game on a fresh display:
#   still     the field guide page, pointer parked, nothing moving
#   scene     the home page with the live habitat scene
#   minimised the home page with its window unmapped, as a window manager minimises it
#   covered   the home page under another window that covers the whole screen
# Usage: bench/idle_cpu.sh [build dir, default build/ci] [seconds per case, default 60]
# Needs: xvfb, python3, libx11 + libxtst (bench/x_input.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/ci}
seconds=${2:-60}
game=$build/bin/velmora
[ -x "$game" ] || { echo "idle_cpu: no game at $game (build first)" >&2; exit 1; }
save=$here/../tests/drive/habitat_save.json
ticks=$(getconf CLK_TCK)
. "$here/game_display.sh"

cpu_ticks() {  # utime + stime of a process, in clock ticks
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

run_case() {
    local name=$1 scratch display xvfb_pid game_pid cover_pid=
    scratch=$(mktemp -d)
    fresh_home "$scratch" "$save"
    start_display "$scratch"
    [ -n "$display" ] || { echo "idle_cpu: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$display
    XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config HOME=$scratch \
        SDL_AUDIODRIVER=dummy "$game" >"$scratch/game.log" 2>&1 &
    game_pid=$!
    sleep 3  # start-up and the first frames
    python3 "$here/x_input.py" fill
    sleep 2
    case $name in
        still) python3 "$here/x_input.py" click 1031 51 1900 1060 ;;  # the 图鉴 tab, then away
        minimised) python3 "$here/x_input.py" hide ;;
        covered) python3 "$here/x_input.py" cover $((seconds + 10)) & cover_pid=$! ;;
    esac
    sleep 3
    local game0 x0 game1 x1
    game0=$(cpu_ticks "$game_pid"); x0=$(cpu_ticks "$xvfb_pid")
    sleep "$seconds"
    game1=$(cpu_ticks "$game_pid"); x1=$(cpu_ticks "$xvfb_pid")
    local threads
    threads=$(ls "/proc/$game_pid/task" | wc -l)
    awk -v n="$name" -v g=$((game1 - game0)) -v x=$((x1 - x0)) -v t="$ticks" -v s="$seconds" -v th="$threads" \
        'BEGIN { printf "%-10s game %6.2f %% of one core   Xvfb %5.2f %%   (%d s, %d threads)\n", n, 100 * g / t / s, 100 * x / t / s, s, th }'
    [ -n "$cover_pid" ] && kill "$cover_pid" 2>/dev/null
    kill -TERM "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    stop_display
    rm -rf "$scratch"
}

for c in ${IDLE_CASES:-still scene minimised covered}; do run_case "$c"; done
