#!/usr/bin/env bash
# Two builds' bench_server side by side in one run, on SQLite and then on one throw-away PostgreSQL
# (durable commits): the server's CPU per action (server_cpu_us) and the reply size per action.
#
#   bench/bench_server_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [benchmark filter]
set -uo pipefail
before=${1:?build dir before}
after=${2:?build dir after}
filter=${3:-BM_ActionSync}
here=$(cd "$(dirname "$0")/.." && pwd)
run() {
    local label=$1 build=$2
    "$build/bench/bench_server" --benchmark_filter="$filter" 2>/dev/null |
        sed -n "s/^BM_/$label BM_/p" |
        sed -E 's/ +[0-9.]+ us +[0-9.]+ us +[0-9]+ / /; s/per_second=[^ ]+ //; s/state_bytes=[^ ]+//'
}
echo "=== SQLite"
run before "$before"
run after "$after"
echo "=== PostgreSQL"
export PG_TEST_DURABLE=1
"$here/scripts/pg-test-cluster" run -- bash -c "
    export VELMORA_BENCH_POSTGRES=\$VELMORA_TEST_POSTGRES
    $(declare -f run)
    filter='$filter'
    run before '$before'
    run after '$after'"
