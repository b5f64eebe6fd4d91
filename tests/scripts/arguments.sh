#!/usr/bin/env bash
# Every script of scripts/ keeps the programs' conventions: --help is usage on standard output and
# status 0 and starts nothing; an unknown argument or a missing value is one usage line on standard
# error and status 2, and starts nothing either. The tools the scripts would run are stand-ins that
# record being called.
#   arguments.sh SOURCE_DIR
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
say() { echo "FAIL: $*"; failed=1; }
mkdir -p "$tmp/bin"
for tool in apt-get dpkg-query sudo npm cmake ctest cpack ninja make initdb pg_ctl emcmake emmake; do
    printf '#!/bin/bash\necho %s >>"%s/called"\nexit 1\n' "$tool" "$tmp" >"$tmp/bin/$tool"
    chmod +x "$tmp/bin/$tool"
done
export PATH="$tmp/bin:$PATH"

# script, then for each refused command line the words of its arguments
cases=(
    "setup|--bogus|extra"
    "test|--bogus|--preset ci"
    "run|--bogus|--frames|--frames x --dev|--test"
    "package|--bogus|--out|--jobs x|--jobs 0 --out /tmp/x"
    "build-libs|--bogus|web --bogus|web -j|web -j 0|"
    "pg-test-cluster|--bogus|start /tmp/x|start /tmp/x 1 extra|stop|"
)
for row in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    name=${fields[0]} script=$src/scripts/${fields[0]}
    rm -f "$tmp/called"
    "$script" --help >"$tmp/out" 2>"$tmp/err"; rc=$?
    [[ $rc -eq 0 ]] || say "$name --help: status $rc"
    grep -q "usage: scripts/$name" "$tmp/out" || say "$name --help: no usage line on standard output"
    for args in "${fields[@]:1}"; do
        # shellcheck disable=SC2086
        "$script" $args >"$tmp/out" 2>"$tmp/err" </dev/null; rc=$?
        [[ $rc -eq 2 ]] || say "$name $args: status $rc, not 2"
        [[ ! -s "$tmp/out" ]] || say "$name $args wrote to standard output"
        grep -q "usage: scripts/$name" "$tmp/err" || say "$name $args: no usage on standard error"
    done
    [[ ! -e "$tmp/called" ]] && continue
    say "$name started $(sort -u "$tmp/called" | tr '\n' ' ')while refusing its arguments or printing help"
done
((failed == 0)) && echo "ok: ${#cases[@]} scripts answer --help and refuse bad arguments"
exit $failed
