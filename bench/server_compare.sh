#!/usr/bin/env bash
# Two server builds side by side under the same load tool (the second build's): the action mix on
# SQLite (one process) and PostgreSQL (one and four processes), then 10,000 idle keep-alive
# connections on SQLite while GET /healthz and an action are timed.
#
#   bench/server_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [velmora-load options for the mix...]
set -uo pipefail
before=${1:?build dir of the server before}
after=${2:?build dir of the server after}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mix=(--players 200 --connections 16 --requests 40000 --seconds 20 --no-market --endpoint-seconds 0 "$@")
idle=(--players 20 --connections 4 --idle-connections 10000 --idle-seconds 10 --requests 0 --no-market --endpoint-seconds 0)
run() {
    local label=$1 build=$2
    shift 2
    echo "=== $label: $*"
    SERVER_BIN="$build/bin/velmora-server" "$here/server_load.sh" "$after" "$@" 2>&1 |
        grep -E "^(server_load|actions|idle|check|result)" || true
}
for backend in "sqlite 1" "postgres 1" "postgres 4"; do
    # shellcheck disable=SC2086
    run before "$before" $backend "${mix[@]}"
    # shellcheck disable=SC2086
    run after "$after" $backend "${mix[@]}"
done
run before "$before" sqlite 1 "${idle[@]}"
SERVER_ARGS="--max-connections-per-address 0 --keepalive-seconds 120" run after "$after" sqlite 1 "${idle[@]}"
