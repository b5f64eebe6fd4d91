#!/usr/bin/env bash
# velmora-load refuses every bad value with status 2 and one line naming the option, and says
# within a few seconds that no server answers, instead of running with a guessed value or waiting.
#   load_arguments.sh VELMORA_LOAD
set -uo pipefail
load=$1
failed=0
say() { echo "FAIL: $*"; failed=1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
# A port nothing listens on: every refusal must come before any connection is tried.
url=http://127.0.0.1:9
while IFS='|' read -r args named; do
    [[ -z "$args" ]] && continue
    # shellcheck disable=SC2086
    timeout 20 "$load" --url $url $args >/dev/null 2>"$err"; rc=$?
    [[ $rc -eq 2 ]] || say "velmora-load $args: status $rc, not 2"
    [[ $(wc -l <"$err") -eq 1 ]] || say "velmora-load $args: $(wc -l <"$err") lines on standard error"
    grep -q -- "$named" "$err" || say "velmora-load $args: the error does not name $named: $(cat "$err")"
done <<'CASES'
--players x|--players
--players 1|--players
--players 3x|--players
--connections 0|--connections
--connections -4|--connections
--requests 1.5|--requests
--seconds x|--seconds
--seconds 0|--seconds
--endpoint-seconds x|--endpoint-seconds
--server-pid 0|--server-pid
--server-pid 2147483000|--server-pid
--server-pid abc|--server-pid
--idle-connections x|--idle-connections
--idle-seconds 0|--idle-seconds
--replay-every -1|--replay-every
--seed 12ab|--seed
--players|--players
CASES
for args in "seed --database sqlite:/nonexistent/x.db --turtles x" "seed --schema 0 --database sqlite:/nonexistent/x.db" \
            "board --connections 0" "board --seconds x" "board --url http://127.0.0.1:port"; do
    # shellcheck disable=SC2086
    timeout 20 "$load" $args >/dev/null 2>"$err"; rc=$?
    [[ $rc -eq 2 && $(wc -l <"$err") -eq 1 ]] || say "velmora-load $args: status $rc, $(cat "$err")"
done
# --help of the two modes is usage on standard output, status 0.
for mode in seed board; do
    out=$("$load" $mode --help 2>/dev/null); rc=$?
    [[ $rc -eq 0 && $out == "usage: velmora-load $mode"* ]] || say "velmora-load $mode --help: status $rc"
done
# No server: said at once, in one line, with status 1.
start=$SECONDS
timeout 20 "$load" --url $url --players 2 --seconds 1 >/dev/null 2>"$err"; rc=$?
took=$((SECONDS - start))
[[ $rc -eq 1 ]] || say "with no server: status $rc, not 1"
grep -q "no server answers at $url" "$err" || say "with no server: $(cat "$err")"
((took <= 10)) || say "with no server it took $took s to say so"
timeout 20 "$load" board --url $url >/dev/null 2>"$err"; rc=$?
[[ $rc -eq 1 ]] && grep -q "no server answers" "$err" || say "board with no server: status $rc, $(cat "$err")"
((failed == 0)) && echo "ok: velmora-load refuses bad values and missing servers at once"
exit $failed
