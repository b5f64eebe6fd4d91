#!/usr/bin/env bash
# The command-line conventions every shipped program keeps: --help is usage on standard output and
# status 0, --version is "NAME VERSION" and status 0, an unknown option is one usage line on
# standard error, nothing on standard output and status 2 (and, for the game, no window).
#   command_line.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
say() { echo "FAIL $*"; failed=1; }
for exe in "$@"; do
    name=$(basename "$exe")
    # A throw-away home: none of this may create the player's data folders.
    export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share
    mkdir -p "$HOME"
    "$exe" --help >"$tmp/out" 2>"$tmp/err"; rc=$?
    [[ $rc -eq 0 ]] || say "$name --help: status $rc"
    grep -q "usage: $name" "$tmp/out" || say "$name --help: no usage line on standard output"
    "$exe" --version >"$tmp/out" 2>"$tmp/err"; rc=$?
    [[ $rc -eq 0 ]] || say "$name --version: status $rc"
    head -n1 "$tmp/out" | grep -q "^$name $version\b" || say "$name --version printed '$(head -n1 "$tmp/out")', not '$name $version'"
    "$exe" --no-such-option >"$tmp/out" 2>"$tmp/err" </dev/null; rc=$?
    [[ $rc -eq 2 ]] || say "$name --no-such-option: status $rc"
    [[ ! -s "$tmp/out" ]] || say "$name --no-such-option wrote to standard output"
    [[ $(wc -l <"$tmp/err") -eq 1 ]] || say "$name --no-such-option: $(wc -l <"$tmp/err") lines on standard error"
    grep -q "usage: $name" "$tmp/err" || say "$name --no-such-option: no usage on standard error"
    [[ -z "$(ls -A "$HOME")" ]] || say "$name left files in HOME: $(ls -A "$HOME")"
    rm -rf "$HOME"
    [[ $failed -eq 0 ]] && echo "ok $name"
done
exit $failed
