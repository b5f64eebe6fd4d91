#!/usr/bin/env bash
# The packages against Debian's and freedesktop's own checkers.
#   validate.sh lint|desktop|manuals|unit PACKAGES_DIR
#   lint     lintian on every package: errors fail, warnings are listed
#   desktop  desktop-file-validate and appstreamcli validate --no-net: no error, no warning
#   manuals  every page is quiet under groff -ww -z and renders with man -l
#   unit     systemd-analyze verify on the unit, and its exposure by systemd-analyze security
set -euo pipefail
what=$1 packages=$2
shopt -s nullglob
debs=("$packages"/velmora*.deb)
# velmora-web comes only from a tree where the web client was built.
((${#debs[@]} == 3 || ${#debs[@]} == 4)) || { echo "FAIL: expected three or four packages in $packages, found ${#debs[@]} (run scripts/package)"; exit 1; }
work=$(mktemp -d /tmp/velmora-validate.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$root"; done
failed=0
fail() { echo "FAIL: $*"; failed=1; }

case "$what" in
lint)
    # lintian refuses to run as root without this; the packages are only read.
    out=$(lintian --allow-root --tag-display-limit 0 "${debs[@]}" 2>&1) || true
    echo "$out"
    grep -q '^E: ' <<<"$out" && fail "lintian reports errors"
    ;;
desktop)
    for f in "$root"/usr/share/applications/*.desktop; do
        out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $(basename "$f")"
        [[ -z "$out" ]] || fail "desktop-file-validate $(basename "$f"): $out"
    done
    for f in "$root"/usr/share/metainfo/*.metainfo.xml; do
        out=$(appstreamcli validate --no-net --pedantic --no-color "$f" 2>&1) || fail "appstreamcli $(basename "$f"): $out"
        echo "$out"
        grep -qE '^(E|W):' <<<"$out" && fail "appstreamcli $(basename "$f") has errors or warnings"
        # The newest release is the version the programs print.
        version=$(dpkg-deb -f "$packages"/velmora_*.deb Version)
        grep -q "<release version=\"$version\"" "$f" || fail "the metainfo's newest release is not $version"
        # The icon it names is in the theme at every size.
        id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$f")
        for size in scalable/apps/$id.svg 48x48/apps/$id.png 128x128/apps/$id.png 256x256/apps/$id.png 512x512/apps/$id.png; do
            [[ -f "$root/usr/share/icons/hicolor/$size" ]] || fail "no icon $size"
        done
        [[ -f "$root/usr/share/applications/$id.desktop" ]] || fail "the launchable $id.desktop is missing"
    done
    ;;
manuals)
    pages=("$root"/usr/share/man/man*/*.gz)
    ((${#pages[@]} >= 3)) || fail "only ${#pages[@]} manual pages"
    for p in "${pages[@]}"; do
        out=$(zcat "$p" | groff -ww -z -man 2>&1) || fail "groff $(basename "$p")"
        [[ -z "$out" ]] || fail "groff -ww -z $(basename "$p"): $out"
        out=$(MANWIDTH=80 man -l "$p" 2>&1 >/dev/null) || fail "man -l $(basename "$p")"
        [[ -z "$out" ]] || fail "man -l $(basename "$p"): $out"
        echo "ok $(basename "$p")"
    done
    ;;
unit)
    unit=$root/usr/lib/systemd/system/velmora-server.service
    [[ -f "$unit" ]] || { echo "FAIL: no unit"; exit 1; }
    # verify resolves the unit's dependencies inside the root: lend it this system's targets.
    cp -n /lib/systemd/system/*.target /lib/systemd/system/*.slice "$root/usr/lib/systemd/system/" 2>/dev/null || true
    out=$(systemd-analyze verify --man=no --root="$root" /usr/lib/systemd/system/velmora-server.service 2>&1) \
        || fail "systemd-analyze verify: $out"
    [[ -z "$out" ]] || fail "systemd-analyze verify: $out"
    out=$(systemd-analyze security --offline=true --root="$root" --no-pager velmora-server.service 2>&1) \
        || fail "systemd-analyze security: $out"
    level=$(sed -n 's/.*Overall exposure level for velmora-server.service: \([0-9.]*\).*/\1/p' <<<"$out")
    echo "exposure: $level"
    [[ -n "$level" ]] || fail "no exposure figure: $out"
    awk -v l="$level" 'BEGIN { exit !(l <= 2.0) }' || fail "exposure $level is above 2.0"
    grep -q '^Type=notify' "$unit" || fail "the unit is not Type=notify"
    grep -q '^EnvironmentFile=.*/etc/velmora/server.env' "$unit" || fail "the unit does not read /etc/velmora/server.env"
    dpkg-deb -I "$packages"/velmora-server_*.deb conffiles | grep -qx /etc/velmora/server.env \
        || fail "/etc/velmora/server.env is not a conffile"
    [[ -f "$root/usr/lib/sysusers.d/velmora-server.conf" ]] || fail "no sysusers.d entry"
    ;;
*)
    echo "usage: validate.sh lint|desktop|manuals|unit PACKAGES_DIR" >&2
    exit 2
    ;;
esac
((failed == 0)) && echo "ok: $what"
exit $failed
