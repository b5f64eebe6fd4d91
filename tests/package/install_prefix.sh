#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR`, as the README gives it, on a build tree where only the
# programs' targets were built (as scripts/run and scripts/package build them): everything lands in
# DIR, and the unit names DIR's programs and settings.
#   install_prefix.sh BUILD_DIR
set -uo pipefail
build=$1
dir=$(mktemp -d /tmp/velmora-prefix.XXXXXX)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
out=$(cmake --install "$build" --prefix "$dir/opt" 2>&1) || { echo "$out" | tail -n 5; fail "cmake --install --prefix failed"; }
opt=$dir/opt
for f in bin/velmora bin/velmora-server share/velmora/data/catalog.json share/doc/velmora/changelog.gz \
         share/man/man8/velmora-server.8.gz etc/velmora/server.env lib/systemd/system/velmora-server.service; do
    [[ -e "$opt/$f" ]] || fail "no $f under the prefix"
done
unit=$opt/lib/systemd/system/velmora-server.service
grep -qx "ExecStart=$opt/bin/velmora-server" "$unit" || fail "the unit does not start $opt/bin/velmora-server: $(grep ExecStart "$unit")"
grep -qx "EnvironmentFile=-$opt/etc/velmora/server.env" "$unit" || fail "the unit does not read $opt/etc: $(grep EnvironmentFile "$unit")"
# Nothing was written outside the prefix.
grep -v "^-- \(Installing\|Up-to-date\): $opt/" <<<"$out" | grep '^-- \(Installing\|Up-to-date\)' && fail "files outside $opt"
"$opt/bin/velmora-cli" fresh 1700000000 >/dev/null || fail "velmora-cli from the prefix"
((failed == 0)) && echo "ok: the install follows the prefix $opt"
exit $failed
