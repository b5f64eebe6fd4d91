#!/usr/bin/env bash
# The packages against Debian's and freedesktop's own checkers.
#   validate.sh lint|desktop|manuals|unit|tarball PACKAGES_DIR
#   lint     lintian on every package: no error or warning, and the assets in the "all" package
#            (what stays on purpose carries an override with its reason)
#   desktop  desktop-file-validate and appstreamcli validate --no-net: no error, no warning
#   manuals  every page is quiet under groff -ww -z and renders with man -l
#   unit     systemd-analyze verify on the unit, and its exposure by systemd-analyze security;
#            the logrotate file read by logrotate itself
#   tarball  one top-level folder named for the version, with a README of the Debian packages it needs
set -euo pipefail
what=$1 packages=$2
shopt -s nullglob
debs=("$packages"/velmora*.deb)
# velmora-web comes only from a tree where the web client was built.
((${#debs[@]} == 4 || ${#debs[@]} == 5)) || { echo "FAIL: expected four or five packages in $packages, found ${#debs[@]} (run scripts/package)"; exit 1; }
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
    out=$(lintian --allow-root --tag-display-limit 0 -I "${debs[@]}" 2>&1) || true
    echo "$out"
    grep -q '^[EW]: ' <<<"$out" && fail "lintian reports errors or warnings"
    # Informational tags that point at a real fault of ours.
    for tag in arch-dep-package-has-big-usr-share binary-has-unneeded-section \
               package-contains-documentation-outside-usr-share-doc opentype-font-wrong-filename; do
        grep -q "^I: .*: $tag" <<<"$out" && fail "lintian: $tag"
    done
    [[ $(dpkg-deb -f "$packages"/velmora-assets_*.deb Architecture) == all ]] || fail "velmora-assets is not Architecture: all"
    [[ -d "$root/usr/share/velmora/assets/art" ]] || fail "no art in the packages"
    dpkg-deb -c "$packages"/velmora_*_*.deb | grep -q 'usr/share/velmora/assets/' && fail "the game's package still holds assets"
    # The credits read the licence texts through the asset tree's names.
    for text in OFL.txt OFL-Sans.txt; do
        grep -q "SIL OPEN FONT LICENSE" "$root/usr/share/velmora/assets/fonts/$text" 2>/dev/null \
            || fail "assets/fonts/$text does not lead to the licence text"
    done
    grep -rq 'example\.org' "$root/usr/share/metainfo" "$root/usr/share/applications" && fail "a placeholder address in the metadata"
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
    rotate=$root/etc/logrotate.d/velmora-server
    [[ -f "$rotate" ]] || fail "no logrotate file"
    dpkg-deb -I "$packages"/velmora-server_*.deb conffiles | grep -qx /etc/logrotate.d/velmora-server \
        || fail "the logrotate file is not a conffile"
    # Read by logrotate itself; the velmora user it rotates as exists only once the package is
    # installed, so the check runs as this one.
    grep -qP '^\tsu velmora velmora$' "$rotate" || fail "the logrotate file does not rotate as the velmora user"
    sed "s/^\tsu velmora velmora\$/\tsu $(id -un) $(id -gn)/" "$rotate" >"$work/logrotate.conf"
    out=$(logrotate --debug --state "$work/logrotate.state" "$work/logrotate.conf" 2>&1) || fail "logrotate --debug: $out"
    grep -q '^error' <<<"$out" && fail "logrotate: $out"
    grep -q -- '--signal=HUP' "$rotate" || fail "the logrotate file does not send SIGHUP"
    ;;
tarball)
    tarballs=("$packages"/velmora-*-linux-*.tar.gz)
    ((${#tarballs[@]} == 1)) || { echo "FAIL: expected one tarball in $packages"; exit 1; }
    version=$(dpkg-deb -f "$packages"/velmora_*.deb Version)
    tops=$(tar -tzf "${tarballs[0]}" | cut -d/ -f1 | sort -u)
    [[ $tops == "velmora-$version" ]] || fail "the tarball's top level is not one folder velmora-$version: $(head -c 200 <<<"$tops")"
    mkdir -p "$work/elsewhere"
    tar -C "$work/elsewhere" -xzf "${tarballs[0]}"
    tree=$work/elsewhere/velmora-$version
    readme=$tree/README
    [[ -f $readme ]] || fail "no README in the tarball"
    # Every library package the programs depend on is named.
    for deb in "$packages"/velmora_*.deb "$packages"/velmora-server_*.deb; do
        for dep in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/ (.*//; s/^ *//' | grep -v '^velmora-'); do
            grep -qw -- "$dep" "$readme" || fail "the README does not name $dep"
        done
    done
    # It runs from wherever it was unpacked.
    "$tree/usr/bin/velmora-cli" fresh 1700000000 >"$work/fresh.json" || fail "velmora-cli from the tarball: $(cat "$work/fresh.json")"
    ;;
*)
    echo "usage: validate.sh lint|desktop|manuals|unit|tarball PACKAGES_DIR" >&2
    exit 2
    ;;
esac
((failed == 0)) && echo "ok: $what"
exit $failed
