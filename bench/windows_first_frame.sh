#!/usr/bin/env bash
# The first frame of velmora.exe under wine against the native Linux game, in the same run on the
# same kind of fresh Xvfb display (1920 x 1080, Mesa llvmpipe), timed from outside both programs by
# the same rule (tests/windows/x_screen.py first-frame: exec to a drawn screen), each from a fresh
# data folder; median of RUNS starts each. Then the sizes of the Windows installer and zip.
#   bench/windows_first_frame.sh NATIVE_BUILD WINDOWS_BUILD [RUNS (default 5)] [PACKAGES_DIR]
# The native game is the development build (build/ci), velmora.exe the release build; wine's
# server is left running between the starts, as it is on a machine that has run wine before.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(realpath "$1") win=$(realpath "$2") runs=${3:-5} packages=${4:-}
screen=$here/../tests/windows/x_screen.py
export WINEPREFIX=${VELMORA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine/prefix}
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 SDL_AUDIODRIVER=dummy
[[ -f $WINEPREFIX/system.reg ]] || { echo "windows_first_frame: no wine prefix at $WINEPREFIX (run tests/windows/wine.sh first)" >&2; exit 1; }
. "$here/game_display.sh"
scratch=$(mktemp -d)
trap 'stop_display; rm -rf "$scratch"' EXIT
start_display "$scratch"
export DISPLAY=:$display
appdata=$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Roaming/Velmora
timeout 60 wine cmd /c exit >/dev/null 2>&1 || true  # wine's server up before the first timed start

time_one() {  # prints the milliseconds, or "-"
    /usr/bin/python3 "$screen" first-frame --timeout 120 --close -- "$@" --windowed 2>/dev/null |
        awk '/^first_frame_ms/ {print $2; found=1} END {if (!found) print "-"}'
}

linux=() windows=()
for i in $(seq "$runs"); do
    rm -rf "$scratch/home" "$appdata"
    mkdir -p "$scratch/home"
    linux+=("$(HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config \
        time_one "$native/bin/velmora")")
    windows+=("$(time_one wine "$win/bin/velmora.exe")")
    echo "run $i: native ${linux[-1]} ms, wine ${windows[-1]} ms"
done
rm -rf "$appdata"
median() { printf '%s\n' "$@" | grep -v '^-$' | sort -n | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2); else print "-"}'; }
echo "first frame, median of $runs (ms from exec): native Linux $(median "${linux[@]}"), velmora.exe under wine $(median "${windows[@]}")"
if [[ -n $packages ]]; then
    for f in "$packages"/velmora-*-windows-x64-setup.exe "$packages"/velmora-*-windows-x64.zip; do
        [[ -f $f ]] && echo "$(basename "$f"): $(stat -c %s "$f") bytes ($(awk -v b="$(stat -c %s "$f")" 'BEGIN {printf "%.2f", b/1048576}') MiB)"
    done
    echo "velmora.exe stripped: $(x86_64-w64-mingw32-strip -o "$scratch/velmora.exe" "$win/bin/velmora.exe" && stat -c %s "$scratch/velmora.exe") bytes"
fi
