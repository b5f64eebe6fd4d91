#!/usr/bin/env bash
# Two server builds side by side under the same load tool (the second build's): the action mix on
# SQLite (one process) and PostgreSQL (one and four processes), then 10,000 idle keep-alive
# connections on SQLite while GET /healthz and an action are timed.
#
#   bench/server_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [velmora-load options for the mix...]
#   bench/server_compare.sh --old-layer AFTER_BUILD_DIR [...]
#
# --old-layer first builds this checkout with the thread-per-connection HTTP layer in place of the
# event-driven one (bench/old_layer.sh), so the two layers are compared over the same service.
# The processes are pinned to separate cores, so that neither side starves the other on a busy
# machine: the servers on SERVER_CPUS (default 2-5), the load tool on LOAD_CPUS (6-9), PostgreSQL
# on PG_CPUS (10-13). REPEAT=N (default 2) runs every mix N times, the builds taking turns, since
# a shared machine moves the figures from one minute to the next; compare the medians.
#
# The figures to read: "requests per server CPU-second" and the latency p50/p99 of each "actions:"
# line, and the "idle:" lines (connections held, then GET /healthz and action latencies).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" == --old-layer ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-old-layer.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    echo "=== building the thread-per-connection layer in $work"
    before=$("$here/old_layer.sh" "$work") || { echo "the old layer did not build" >&2; exit 1; }
else
    before=${1:?build dir of the server before}
fi
after=${2:?build dir of the server after}
shift 2
export SERVER_CPUS=${SERVER_CPUS:-2-5} LOAD_CPUS=${LOAD_CPUS:-6-9} PG_CPUS=${PG_CPUS:-10-13}
repeat=${REPEAT:-2}
# Both builds find the rules data of this checkout, wherever their executables are.
data=(--data "$here/../data")
mix=(--players 200 --connections 16 --requests 40000 --seconds 20 --no-market --endpoint-seconds 0 "$@")
idle=(--players 20 --connections 4 --idle-connections 10000 --idle-seconds 10 --requests 0 --no-market --endpoint-seconds 0)
run() {
    local label=$1 build=$2
    shift 2
    echo "=== $label: $*"
    SERVER_BIN="$build/bin/velmora-server" SERVER_ARGS="${data[*]} ${SERVER_ARGS:-}" "$here/server_load.sh" "$after" "$@" 2>&1 |
        grep -E "^(server_load|actions|idle|check|result)" || true
}
for backend in "sqlite 1" "postgres 1" "postgres 4"; do
    for _ in $(seq "$repeat"); do
        # shellcheck disable=SC2086
        run before "$before" $backend "${mix[@]}"
        # shellcheck disable=SC2086
        run after "$after" $backend "${mix[@]}"
    done
done
# An older server that refuses these settings runs without them; the layer built by --old-layer
# accepts them but keeps idle connections its own 5 s, with a thread for each.
if "$before/bin/velmora-server" --help 2>&1 | grep -q -- --keepalive-seconds; then
    SERVER_ARGS="--max-connections-per-address 0 --keepalive-seconds 120" run before "$before" sqlite 1 "${idle[@]}"
else
    run before "$before" sqlite 1 "${idle[@]}"
fi
SERVER_ARGS="--max-connections-per-address 0 --keepalive-seconds 120" run after "$after" sqlite 1 "${idle[@]}"
