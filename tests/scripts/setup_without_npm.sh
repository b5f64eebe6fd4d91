#!/usr/bin/env bash
# scripts/setup on a machine without npm and Node.js: it must install Debian's npm and then run
# npm ci, not stop at "npm: command not found"; where an npm of another origin is present, Debian's
# must not be asked for (it would conflict); a package manager busy with its own updates is waited for.
# apt-get, sudo and the installed npm are stand-ins that record what they were asked, on a PATH from
# which the real npm, npx and node are hidden.
#   setup_without_npm.sh SOURCE_DIR
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
say() { echo "FAIL: $*"; failed=1; }

# A clone holding what setup reads, without node_modules.
clone() {
    rm -rf "$tmp/clone"
    mkdir -p "$tmp/clone/scripts"
    cp -r "$src/scripts/setup" "$src/scripts/packages" "$tmp/clone/scripts/"
    cp "$src/package.json" "$src/package-lock.json" "$tmp/clone/"
}
# Every command of this machine except npm and Node.js, then the stand-ins.
bin=$tmp/bin
mkdir -p "$bin"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    [[ -d $dir && ! -L $dir ]] || continue
    for f in "$dir"/*; do
        name=${f##*/}
        case "$name" in npm|npx|node|nodejs|corepack|apt-get|sudo) continue ;; esac
        [[ -e "$bin/$name" ]] || ln -s "$f" "$bin/$name"
    done
done
cat >"$bin/sudo" <<'STUB'
#!/bin/bash
exec "$@"
STUB
# The stand-in npm records its arguments and makes node_modules, as npm ci would.
cat >"$tmp/npm" <<STUB
#!/bin/bash
echo "\$*" >>"$tmp/npm.log"
mkdir -p node_modules
STUB
# apt-get records what it is asked; installing npm puts the stand-in npm on the PATH. With
# $tmp/busy present it first fails as apt does while another apt holds the lists' lock.
cat >"$bin/apt-get" <<STUB
#!/bin/bash
if [[ -e "$tmp/busy" ]]; then rm "$tmp/busy"; echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2; exit 100; fi
echo "\$*" >>"$tmp/apt.log"
case " \$* " in *" install "*" npm "*|*" install "*" npm") cp "$tmp/npm" "$bin/npm" ;; esac
exit 0
STUB
chmod +x "$bin/sudo" "$bin/apt-get" "$tmp/npm"
run_setup() { (cd "$tmp" && env -i HOME="$tmp" PATH="$bin" bash "$tmp/clone/scripts/setup") >"$tmp/out" 2>&1; }

# Without npm: Debian's npm is installed, then the lock file's packages.
clone
rm -f "$tmp/apt.log" "$tmp/npm.log" "$bin/npm"
PATH=$bin command -v npm >/dev/null && say "npm is not hidden"
run_setup || say "setup without npm failed: $(tail -n 3 "$tmp/out")"
grep -q ' install .*\bnpm\b' "$tmp/apt.log" 2>/dev/null || say "setup did not install Debian's npm (apt-get: $(cat "$tmp/apt.log" 2>/dev/null))"
grep -qx 'ci --no-audit --no-fund' "$tmp/npm.log" 2>/dev/null || say "setup did not run npm ci after installing npm"
[[ -d "$tmp/clone/node_modules" ]] || say "no node_modules after setup"

# An npm of another origin on the PATH: Debian's is not asked for.
clone
rm -f "$tmp/apt.log" "$tmp/npm.log"
cp "$tmp/npm" "$bin/npm"
run_setup || say "setup with npm present failed: $(tail -n 3 "$tmp/out")"
grep -q '\bnpm\b' "$tmp/apt.log" 2>/dev/null && say "setup asked apt-get for npm although npm is present: $(cat "$tmp/apt.log")"
grep -qx 'ci --no-audit --no-fund' "$tmp/npm.log" 2>/dev/null || say "setup did not run npm ci"

# A busy package manager is waited for.
clone
rm -f "$tmp/apt.log" "$tmp/npm.log" "$bin/npm"
touch "$tmp/busy"
run_setup || say "setup gave up on a busy package manager: $(tail -n 3 "$tmp/out")"
grep -q 'waiting' "$tmp/out" || say "setup did not say it waits for the package manager"
grep -q ' install .*\bnpm\b' "$tmp/apt.log" 2>/dev/null || say "setup did not install npm after waiting"

((failed == 0)) && echo "ok: setup installs npm when the command is missing, and only then"
exit $failed
