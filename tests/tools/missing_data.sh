#!/usr/bin/env bash
# A broken install of the game says which packaged file is missing or damaged and where it looked,
# and stops with status 1 before any window opens.
#   missing_data.sh VELMORA DATA_DIR
set -uo pipefail
game=$1 data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
say() { echo "FAIL: $*"; failed=1; }
export HOME=$tmp/home SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
mkdir -p "$HOME" "$tmp/bin"
cp "$game" "$tmp/bin/velmora"
for damage in missing broken; do
    rm -rf "$tmp/bin/data"
    cp -r "$data" "$tmp/bin/data"
    case $damage in
        missing) rm "$tmp/bin/data/catalog.json"; expect="catalog.json: missing" ;;
        broken) echo '{"economy": ' >"$tmp/bin/data/catalog.json"; expect="catalog.json: not valid JSON" ;;
    esac
    timeout 60 "$tmp/bin/velmora" --windowed >/dev/null 2>"$tmp/err"; rc=$?
    [[ $rc -eq 1 ]] || say "$damage catalog: status $rc, not 1"
    grep -qF "packaged data in $tmp/bin/data is unusable: $expect" "$tmp/err" || say "$damage catalog: $(cat "$tmp/err")"
    grep -q ' at : \| at $' "$tmp/err" && say "$damage catalog: an empty place in the message: $(cat "$tmp/err")"
done
((failed == 0)) && echo "ok: a missing or broken data file is named by its path"
exit $failed
