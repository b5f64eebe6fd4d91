#!/usr/bin/env bash
# Start-up of the real game under Xvfb at 1920 x 1080 on Mesa's software renderer: the wall time
# from exec to the first frame presented, median of five cold runs on the home page of a saved game
# (a fresh display and data directory each), with the time to each step of the start. The game must
# be a development build (it prints the steps when VELMORA_TRACE_START is set).
# Usage: bench/startup.sh [build dir, default build/ci] [runs, default 5]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/ci}
runs=${2:-5}
game=$build/bin/velmora
[ -x "$game" ] || { echo "startup: no game at $game (build first)" >&2; exit 1; }
save=$here/../tests/drive/habitat_save.json
results=$(mktemp)
. "$here/game_display.sh"

for i in $(seq "$runs"); do
    scratch=$(mktemp -d)
    fresh_home "$scratch" "$save"
    start_display "$scratch"
    sleep 0.3
    DISPLAY=:$display XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config \
        HOME=$scratch SDL_AUDIODRIVER=dummy VELMORA_TRACE_START=1 python3 - "$game" >>"$results" <<'PY'
import subprocess, sys, time
t0 = time.time_ns()
p = subprocess.run([sys.argv[1], "--frames", "1"], stderr=subprocess.PIPE, text=True)
steps = []
for line in p.stderr.splitlines():
    if line.startswith("velmora: start ") and " at " in line:
        name, ns = line[len("velmora: start "):].rsplit(" at ", 1)
        steps.append((name, (int(ns.split()[0]) - t0) / 1e6))
print(" ".join(f"{name.replace(' ', '_')}={ms:.1f}" for name, ms in steps))
PY
    stop_display
    rm -rf "$scratch"
done

python3 - "$results" <<'PY'
import statistics, sys
runs = [dict(kv.split("=") for kv in line.split()) for line in open(sys.argv[1]) if line.strip()]
keys = list(runs[0].keys())
for i, r in enumerate(runs, 1):
    print(f"run {i}: " + "  ".join(f"{k} {float(r[k]):6.1f}" for k in keys if k in r))
print("median (ms from exec): " + "  ".join(f"{k} {statistics.median(float(r[k]) for r in runs if k in r):6.1f}" for k in keys))
PY
rm -f "$results"
