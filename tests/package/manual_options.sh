#!/usr/bin/env bash
# A program's manual page against its own --help: every option the help prints is documented, every
# option the page documents is one the program takes, and the names the help lists after "ops of
# apply:" and "fns of eval:" (velmora-cli's tables) are all on the page.
#   manual_options.sh MANUAL_SOURCE PROGRAM [MODE...]
# Each MODE adds the options of "PROGRAM MODE --help" (velmora-load's seed and board).
set -uo pipefail
manual=$1 program=$2
shift 2
name=$(basename "$program")
help=$("$program" --help) || { echo "FAIL: $name --help failed"; exit 1; }
for mode in "$@"; do
    help+=$'\n'$("$program" "$mode" --help) || { echo "FAIL: $name $mode --help failed"; exit 1; }
done
# The page's text without roff's escapes (\- is a hyphen, \fB a font change).
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(aq/'"'"'/g' -e 's/\\&//g' "$manual")
failed=0
options() { grep -oE -- '(^|[^a-zA-Z0-9-])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
word_in() { grep -qE -- "(^|[^a-zA-Z0-9_-])$1([^a-zA-Z0-9_-]|\$)" <<<"$2"; }
in_help=$(options <<<"$help")
[[ -n "$in_help" ]] || { echo "FAIL: $name --help names no options"; exit 1; }
for opt in $in_help; do
    word_in "$opt" "$text" || { echo "FAIL: $opt is in $name --help but not in $(basename "$manual")"; failed=1; }
done
# Options of other programs the page mentions in passing (the server's, in velmora-load's page)
# are set in roman or named with their program; the page's own are the tagged paragraphs'.
for opt in $(grep -A1 '^\.TP' "$manual" | grep -v '^\.TP\|^--$' | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' | options); do
    word_in "$opt" "$in_help" || { echo "FAIL: $(basename "$manual") documents $opt, which $name --help does not know"; failed=1; }
done
for list in "ops of apply:" "fns of eval:"; do
    names=$(grep "^$list" <<<"$help" | cut -d: -f2)
    for n in $names; do
        word_in "$n" "$text" || { echo "FAIL: $list $n is not in $(basename "$manual")"; failed=1; }
    done
done
((failed == 0)) && echo "ok: $name's $(wc -w <<<"$in_help") options match $(basename "$manual")"
exit $failed
