#!/usr/bin/env bash
# The Windows build as a Windows player and a script meet it, under wine on a fresh Xvfb display:
#   - velmora-cli.exe prints byte for byte what the Linux velmora-cli prints, on the same input;
#   - velmora.exe draws a first frame, ends with status 0 when its window is closed, having written
#     its save in %APPDATA%\Velmora\TurtleVelmora, and a second start carries on from that save;
#   - the portable zip, unpacked into a folder named in Chinese, plays with a save folder named in
#     Chinese too;
#   - the installer installs silently without administrator rights, with a Start-menu entry and an
#     entry in the uninstall list, the installed game starts, and the uninstaller removes the
#     program but leaves the saves.
#   tests/windows/wine.sh WINDOWS_BUILD PACKAGES_DIR NATIVE_BUILD
# The wine prefix is kept between runs (VELMORA_WINEPREFIX, default ~/.cache/velmora/wine/prefix):
# wine's first start in a new one is the slow part.
set -uo pipefail
[[ $# -eq 3 ]] || { echo "usage: tests/windows/wine.sh WINDOWS_BUILD PACKAGES_DIR NATIVE_BUILD" >&2; exit 2; }
win=$(realpath "$1") packages=$(realpath "$2") native=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
failed=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failed=1; }

export WINEPREFIX=${VELMORA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine/prefix}
export WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy
# No Mono and no Gecko: a new prefix would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d /tmp/velmora-wine.XXXXXX)
# shellcheck source=../../bench/game_display.sh
. "$src/bench/game_display.sh"
start_display "$work"
[[ -n "$display" ]] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=:$display
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    echo "making the wine prefix $WINEPREFIX"
    timeout 300 wineboot --init >"$work/wineboot.log" 2>&1 || { echo "FAIL: wineboot: $(tail -5 "$work/wineboot.log")"; exit 1; }
fi
timeout 120 wineserver -w
profile=$WINEPREFIX/drive_c/users/${USER:-$(id -un)}
folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
# A run that broke off earlier may have left the Chinese save folder in place.
timeout 60 wine reg add "$folders" /v AppData /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Roaming' /f >/dev/null 2>&1
saves=$profile/AppData/Roaming/Velmora/TurtleVelmora
rm -rf "$profile/AppData/Roaming/Velmora"

# ---- what the programs carry ----------------------------------------------------------------------
# Nothing of the build machine: a CA bundle path there would make Schannel trust a file Windows
# lacks instead of its own store, and a path of the checkout would be read on the player's machine.
for exe in velmora velmora-cli; do
    named=$(grep -aoE "/etc/ssl[^[:cntrl:]]*|$src[^[:cntrl:]]*|$HOME/[^[:cntrl:]]*" "$win/bin/$exe.exe" | sort -u | head -n 3)
    [[ -z $named ]] && ok "$exe.exe names no path of the build machine" || fail "$exe.exe names $(tr '\n' ' ' <<<"$named")"
done
imports=$(x86_64-w64-mingw32-objdump -p "$win/bin/velmora.exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
foreign=$(grep -vxE 'advapi32.dll|bcrypt.dll|crypt32.dll|gdi32.dll|imm32.dll|kernel32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|setupapi.dll|shell32.dll|user32.dll|version.dll|winmm.dll|ws2_32.dll' <<<"$imports")
[[ -z $foreign ]] && ok "velmora.exe imports only Windows' own DLLs" || fail "velmora.exe imports $(tr '\n' ' ' <<<"$foreign")"

# ---- velmora-cli: the same bytes as on Linux -------------------------------------------------------
cli_case() {  # NAME STDIN-FILE ARGS...
    local name=$1 input=$2
    shift 2
    "$native/bin/velmora-cli" "$@" <"$input" >"$work/$name.linux.out" 2>"$work/$name.linux.err"
    local linux=$?
    timeout 120 wine "$win/bin/velmora-cli.exe" "$@" <"$input" >"$work/$name.wine.out" 2>"$work/$name.wine.err"
    local windows=$?
    if [[ $linux -ne $windows ]]; then
        fail "velmora-cli $name: status $windows under wine, $linux on Linux ($(head -c 300 "$work/$name.wine.err"))"
    elif ! cmp -s "$work/$name.linux.out" "$work/$name.wine.out"; then
        fail "velmora-cli $name: standard output differs: $(cmp "$work/$name.linux.out" "$work/$name.wine.out" 2>&1)"
    elif ! cmp -s "$work/$name.linux.err" "$work/$name.wine.err"; then
        fail "velmora-cli $name: standard error differs: '$(cat "$work/$name.wine.err")'"
    else
        ok "velmora-cli $name: $(wc -c <"$work/$name.linux.out") bytes out, $(wc -c <"$work/$name.linux.err") on error, status $linux, as on Linux"
    fi
}
: >"$work/empty"
printf '{"state": null, "op": "adopt", "args": {"id": "N01"}, "now": 1700000000}' >"$work/adopt.json"
printf '{"state": null,\r\n "op": "feed",\r\n "now": 1700000000}\r\n' >"$work/refused.json"
printf '{"op": "sync", "now": ' >"$work/broken.json"
cli_case fresh "$work/empty" --seed 7 fresh 1700000000
cli_case adopt "$work/adopt.json" --seed 7 apply
# The adopted turtle fed ten minutes later: the state as Linux left it, in again.
/usr/bin/python3 -c '
import json, sys
state = json.load(open(sys.argv[1]))["state"]
json.dump({"state": state, "op": "feed", "now": 1700000600}, open(sys.argv[2], "w"), ensure_ascii=False)
' "$work/adopt.linux.out" "$work/feed.json" 2>/dev/null || fail "velmora-cli adopt printed no state"
[[ -f $work/feed.json ]] && cli_case feed "$work/feed.json" --seed 7 apply
cli_case refused-with-crlf-input "$work/refused.json" --seed 7 apply
cli_case broken-input "$work/broken.json" apply
cli_case version "$work/empty" --version
cli_case unknown-option "$work/empty" --no-such-option

# ---- the game --------------------------------------------------------------------------------------
# The game's header (logo, tab icons, coins, settings) in its 1280 x 720 window, which wine centres
# on the 1920 x 1080 screen: the same on every fresh start, unless a packaged file failed to load.
HEADER=320,180,1280,66
# play NAME EXE: starts the game in a window, waits for its first frame (kept as NAME.png beside the
# packages, for a look), closes the window as a window manager's close button does, and sets
# `status`, `frame_ms`, `frame_at` (the wall clock at the first frame, ns) and `header` (a digest
# of the header's pixels).
play() {
    local name=$1 exe=$2
    /usr/bin/python3 "$here/x_screen.py" first-frame --timeout 120 --shot "$work/$name.png" --region "$HEADER" --close -- \
        wine "$exe" --windowed >"$work/$name.frame" 2>"$work/$name.log"
    status=$?
    frame_ms=$(awk '/^first_frame_ms/ {print $2}' "$work/$name.frame")
    frame_at=$(awk '/^first_frame_at/ {print $2}' "$work/$name.frame")
    header=$(awk '/^region/ {print $2}' "$work/$name.frame")
    [[ -f $work/$name.png ]] && cp "$work/$name.png" "$packages/wine-$name.png"
    grep -h 'close requests' "$work/$name.log" | sed "s/^x_screen.py:/note: $name:/" || true
}

# saved_after_close NAME SAVE: the save was written after the first frame (on the close) and is a
# game state.
saved_after_close() {
    local name=$1 save=$2
    [[ -f $save ]] || { fail "$name: no save at $save"; return 1; }
    /usr/bin/python3 -c '
import json, os, sys
path, shown = sys.argv[1], int(sys.argv[2])
if os.stat(path).st_mtime_ns <= shown:
    sys.exit("the save was not written on close")
state = json.load(open(path))
if state.get("v") != 2 or "tanks" not in state:
    sys.exit("the save is not a game state")
' "$save" "${frame_at:-0}" 2>"$work/check.txt" || { fail "$name: $(cat "$work/check.txt")"; return 1; }
}

created() { /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["created"])' "$1" 2>/dev/null; }

play first "$win/bin/velmora.exe"
if [[ -z $frame_ms ]]; then
    fail "velmora.exe drew no frame (status $status): $(tail -5 "$work/first.log")"
elif [[ $status -ne 0 ]]; then
    fail "velmora.exe ended with status $status on a window close: $(tail -5 "$work/first.log")"
elif saved_after_close "first start" "$saves/field-v2.json"; then
    ok "velmora.exe drew its first frame after $frame_ms ms ($(grep colours "$work/first.frame")), ended with status 0 on a window close and wrote its save in %APPDATA%\\Velmora\\TurtleVelmora"
fi
# The preferences are written through the owner-only path (the file's own ACL) at every start.
/usr/bin/python3 -c 'import json, sys; sys.exit(0 if isinstance(json.load(open(sys.argv[1])).get("sound"), bool) else 1)' \
    "$saves/preferences.cfg" 2>/dev/null && ok "velmora.exe wrote its preferences (owner-only)" ||
    fail "velmora.exe wrote no preferences at $saves/preferences.cfg"

first_created=$(created "$saves/field-v2.json") first_header=$header
sleep 1.1  # a fresh state made now would carry a later creation time
play second "$win/bin/velmora.exe"
if [[ -z $frame_ms || $status -ne 0 ]]; then
    fail "the second start: frame '${frame_ms}', status $status: $(tail -5 "$work/second.log")"
elif [[ -z $first_created || $(created "$saves/field-v2.json") != "$first_created" ]]; then
    fail "the second start did not carry on from the save (created $first_created, now $(created "$saves/field-v2.json"))"
elif ! /usr/bin/python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); sys.exit(0 if s.get("v") == 2 and "tanks" in s else 1)' \
    "$saves/field-v2.json.bak" 2>/dev/null; then
    fail "after the second start field-v2.json.bak is no complete earlier save"
else
    ok "the second start carried on from the save (created $first_created), with a complete earlier save as field-v2.json.bak"
fi

# ---- one copy of the game per save ------------------------------------------------------------------
# A second copy started while the first plays finds the save locked, says so and writes nothing.
/usr/bin/python3 "$here/x_screen.py" first-frame --timeout 120 -- wine "$win/bin/velmora.exe" --windowed \
    >"$work/holder.frame" 2>"$work/holder.log" &
holder=$!
for _ in $(seq 1 1200); do
    grep -q '^first_frame_ms' "$work/holder.frame" && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.1
done
wine "$win/bin/velmora.exe" --windowed >"$work/second-copy.log" 2>&1 &
second=$!
for _ in $(seq 1 600); do
    grep -q 'already open' "$work/second-copy.log" && break
    kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
sleep 1
for _ in 1 2 3; do
    /usr/bin/python3 "$src/tests/package/x11.py" close >/dev/null 2>&1
    sleep 3
    kill -0 "$holder" 2>/dev/null || kill -0 "$second" 2>/dev/null || break
done
kill -0 "$holder" 2>/dev/null && kill "$holder"
kill -0 "$second" 2>/dev/null && kill "$second"
wait "$holder"
holder_status=$?
wait "$second"
second_status=$?
if ! grep -q 'already open' "$work/second-copy.log"; then
    fail "a second copy of velmora.exe did not find the save locked: $(tail -3 "$work/second-copy.log")"
elif [[ $holder_status -ne 0 || $second_status -ne 0 ]]; then
    fail "the two copies ended with status $holder_status and $second_status"
else
    ok "a second copy of velmora.exe found the save locked by the first ($(grep -o 'already open[^;]*' "$work/second-copy.log" | head -n1)); both closed with status 0"
fi

# ---- the portable zip, in folders named in Chinese -------------------------------------------------
zip=$(ls "$packages"/velmora-*-windows-x64.zip 2>/dev/null | head -n1)
if [[ -z $zip ]]; then
    fail "no portable zip in $packages"
else
    place=$WINEPREFIX/drive_c/游戏/苔湾
    rm -rf "$WINEPREFIX/drive_c/游戏"
    mkdir -p "$place"
    unzip -q "$zip" -d "$place"
    cn_roaming='C:\users\玩家\AppData\Roaming'
    cn_saves=$WINEPREFIX/drive_c/users/玩家/AppData/Roaming/Velmora/TurtleVelmora
    rm -rf "$WINEPREFIX/drive_c/users/玩家"
    timeout 60 wine reg add "$folders" /v AppData /t REG_EXPAND_SZ /d "$cn_roaming" /f >/dev/null 2>&1
    play chinese "$place/velmora/velmora.exe"
    timeout 60 wine reg add "$folders" /v AppData /t REG_EXPAND_SZ /d '%USERPROFILE%\AppData\Roaming' /f >/dev/null 2>&1
    if [[ -z $frame_ms || $status -ne 0 ]]; then
        fail "the game from C:\\游戏\\苔湾: frame '${frame_ms}', status $status: $(tail -5 "$work/chinese.log")"
    elif [[ $header != "$first_header" ]]; then
        fail "the game from C:\\游戏\\苔湾 drew its header unlike the game from the build tree: a packaged file did not load (see wine-chinese.png)"
    elif saved_after_close "the game from C:\\游戏\\苔湾" "$cn_saves/field-v2.json"; then
        ok "the portable game, run from C:\\游戏\\苔湾, drew its frame with every packaged file and saved into $cn_roaming\\Velmora\\TurtleVelmora"
    fi
    rm -rf "$WINEPREFIX/drive_c/游戏" "$WINEPREFIX/drive_c/users/玩家"
fi

# ---- the installer -----------------------------------------------------------------------------------
setup=$(ls "$packages"/velmora-*-windows-x64-setup.exe 2>/dev/null | head -n1)
installed=$profile/AppData/Local/Programs/Velmora
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/苔湾 Turtle Velmora.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TurtleVelmora'
if [[ -z $setup ]]; then
    fail "no installer in $packages"
else
    rm -rf "$installed"
    timeout 300 wine "$setup" /S >"$work/setup.log" 2>&1
    code=$?
    if [[ $code -ne 0 || ! -f $installed/velmora.exe ]]; then
        fail "the silent install (status $code) left no $installed/velmora.exe: $(tail -5 "$work/setup.log")"
    else
        [[ -f $shortcut ]] || fail "the install made no Start-menu entry ($shortcut)"
        timeout 60 wine reg query "$uninstall_key" /v UninstallString >"$work/reg.txt" 2>&1 ||
            fail "the install is not in the uninstall list: $(cat "$work/reg.txt")"
        [[ -f $shortcut ]] && grep -q UninstallString "$work/reg.txt" &&
            ok "the installer installed silently into %LOCALAPPDATA%\\Programs\\Velmora, with a Start-menu entry and an uninstall entry"
        play installed "$installed/velmora.exe"
        if [[ -z $frame_ms || $status -ne 0 ]]; then
            fail "the installed game: frame '${frame_ms}', status $status: $(tail -5 "$work/installed.log")"
        elif saved_after_close "the installed game" "$saves/field-v2.json"; then
            ok "the installed game started, drew its frame after $frame_ms ms and saved on close"
        fi
        # The uninstaller runs a copy of itself from %TEMP% and returns at once: wait for its work.
        timeout 120 wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1
        for _ in $(seq 1 600); do
            [[ -e $installed ]] || break
            sleep 0.1
        done
        if [[ -e $installed ]]; then
            fail "the uninstaller left $installed: $(ls -A "$installed" | tr '\n' ' ')"
        elif [[ -f $shortcut ]]; then
            fail "the uninstaller left the Start-menu entry"
        elif timeout 60 wine reg query "$uninstall_key" >/dev/null 2>&1; then
            fail "the uninstaller left the uninstall entry"
        elif [[ ! -f $saves/field-v2.json ]]; then
            fail "the uninstaller removed the saves"
        else
            ok "the uninstaller removed the program, its Start-menu entry and its uninstall entry, and kept the saves"
        fi
    fi
fi

exit $failed
