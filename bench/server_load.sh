#!/usr/bin/env bash
# Load figures of the game server: starts P server processes on one fresh database (SQLite file, or
# a throw-away PostgreSQL cluster) and runs velmora-load against them.
#
#   bench/server_load.sh BUILD_DIR sqlite|postgres PROCESSES [velmora-load options...]
#
# SERVER_CPUS (a taskset list, e.g. "0" or "0-3") pins the server processes, so that a figure per
# core can be read; the load tool then runs on the other cores, or on LOAD_CPUS when that is set.
# PG_CPUS pins the PostgreSQL cluster (the postmaster and every backend). SERVER_THREADS sets --threads,
# SERVER_ARGS adds any other server flags, SERVER_BIN runs another build's server (to compare two
# builds with the same load tool). The 10,000 idle connections:
#
#   SERVER_ARGS="--max-connections-per-address 0 --keepalive-seconds 120" \
#     bench/server_load.sh build/release sqlite 1 --idle-connections 10000 --idle-seconds 10 \
#     --requests 0 --no-market --endpoint-seconds 0
set -euo pipefail
build=${1:?build dir}
backend=${2:?sqlite or postgres}
processes=${3:?number of server processes}
shift 3
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin"
server_bin=${SERVER_BIN:-$bin/velmora-server}
# Every connection is a descriptor on both sides.
ulimit -n "$(ulimit -Hn)"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-load.XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    [[ -d "$work/pg" ]] && "$here/scripts/pg-test-cluster" stop "$work/pg" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

case "$backend" in
sqlite) url="sqlite:$work/velmora.db" ;;
postgres)
    port=$((20000 + RANDOM % 12000))
    url=$(${PG_CPUS:+taskset -c "$PG_CPUS"} "$here/scripts/pg-test-cluster" start "$work/pg" "$port")
    ;;
*) echo "backend must be sqlite or postgres" >&2; exit 2 ;;
esac

pin=()
load_pin=()
if [[ -n "${SERVER_CPUS:-}" ]]; then
    pin=(taskset -c "$SERVER_CPUS")
    # The load tool keeps off the server's cores.
    all=$(seq -s, 0 $(($(nproc) - 1)))
    others=$(python3 -c "import sys; s=set(); [s.update(range(int(a), int(b)+1)) if '-' in p else s.add(int(p)) for p in sys.argv[1].split(',') for a,b in [p.split('-') if '-' in p else (p,p)]]; print(','.join(str(c) for c in range($(nproc)) if c not in s))" "$SERVER_CPUS")
    load_pin=(taskset -c "$others")
fi
[[ -n "${LOAD_CPUS:-}" ]] && load_pin=(taskset -c "$LOAD_CPUS")
urls=()
for i in $(seq "$processes"); do
    p=$((18800 + RANDOM % 1000 + i * 1000))
    # shellcheck disable=SC2086
    VELMORA_DATABASE=$url "${pin[@]}" "$server_bin" --listen "127.0.0.1:$p" --register-limit 0 --mutation-rate 0 --access-log "" \
        ${SERVER_THREADS:+--threads "$SERVER_THREADS"} ${SERVER_ARGS:-} 2>"$work/server$i.log" &
    pids+=($!)
    urls+=(--url "http://127.0.0.1:$p")
done
for i in $(seq 50); do
    ready=1
    for u in "${urls[@]}"; do
        [[ "$u" == --url ]] && continue
        curl -fsS "$u/healthz" >/dev/null 2>&1 || ready=0
    done
    ((ready)) && break
    sleep 0.2
done
echo "server_load: $backend, $processes process(es)${SERVER_CPUS:+ on cpus $SERVER_CPUS}${SERVER_THREADS:+, $SERVER_THREADS threads each}"
cpu=()
for p in "${pids[@]}"; do cpu+=(--server-pid "$p"); done
# CPU seconds of the PostgreSQL cluster so far: the postmaster, its live children and the children
# that have ended.
pg_cpu() {
    [[ -f "$work/pg/postmaster.pid" ]] || { echo 0; return; }
    local pm ticks=0
    pm=$(head -1 "$work/pg/postmaster.pid")
    for p in $pm $(pgrep -P "$pm"); do
        ticks=$((ticks + $(awk '{print $14 + $15 + $16 + $17}' "/proc/$p/stat" 2>/dev/null || echo 0)))
    done
    echo "$ticks"
}
pg_before=$(pg_cpu)
status=0
"${load_pin[@]}" "$bin/velmora-load" "${urls[@]}" "${cpu[@]}" "$@" || status=$?
if [[ "$backend" == postgres ]]; then
    echo "server_load: PostgreSQL used $(( ($(pg_cpu) - pg_before) / $(getconf CLK_TCK) )) CPU-s during the run"
    # With PG_TEST_OPTIONS="-c shared_preload_libraries=pg_stat_statements" the statements that cost most.
    if psql "$url" -Atc "CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null 2>&1; then
        psql "$url" -c "SELECT calls, round(total_exec_time) AS total_ms, round((total_exec_time / calls)::numeric, 3) AS ms_each,
                               wal_bytes / calls AS wal_bytes_each, left(regexp_replace(query, '\s+', ' ', 'g'), 80) AS statement
                        FROM pg_stat_statements WHERE calls > 100 ORDER BY total_exec_time DESC LIMIT 10" 2>/dev/null || true
        psql "$url" -c "SELECT wal_records, wal_bytes, wal_sync, wal_write FROM pg_stat_wal" 2>/dev/null || true
    fi
fi
exit $status
