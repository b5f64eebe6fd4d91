#!/usr/bin/env bash
# Every flag and environment variable that velmora-server --help prints is documented in
# velmora-server(8), and every variable has its line in the packaged server.env: a setting added to
# the server without its manual entry fails here. Every economy key of the catalog is on the page too.
#   server_manual.sh VELMORA_SERVER MANUAL_SOURCE SERVER_ENV CATALOG
set -euo pipefail
server=$1 manual=$2 env_file=$3 catalog=$4
help=$("$server" --help)
# The page's text without roff's escapes (\- is a hyphen, \fB a font change).
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(aq/'"'"'/g' "$manual")
missing=0
names=$(grep -oE -- '--[a-z0-9][a-z0-9-]*|VELMORA_[A-Z0-9_]+' <<<"$help" | sort -u)
[[ -n "$names" ]] || { echo "FAIL: velmora-server --help names no settings"; exit 1; }
for name in $names; do
    if ! grep -qE -- "(^|[^a-zA-Z0-9_-])$name([^a-zA-Z0-9_-]|\$)" <<<"$text"; then
        echo "FAIL: $name is in velmora-server --help but not in $(basename "$manual")"
        missing=1
    fi
done
for name in $(grep -oE 'VELMORA_[A-Z0-9_]+' <<<"$help" | sort -u); do
    grep -qE "^#?$name=" "$env_file" || { echo "FAIL: $name has no line in $(basename "$env_file")"; missing=1; }
done
for key in $(/usr/bin/python3 -c 'import json,sys; print(" ".join(json.load(open(sys.argv[1]))["economy"]))' "$catalog"); do
    grep -qE "(^|[^a-z_])$key([^a-z_]|\$)" <<<"$text" \
        || { echo "FAIL: the economy key $key is not in $(basename "$manual")"; missing=1; }
done
((missing == 0)) && echo "ok: $(wc -w <<<"$names") flags and variables documented"
exit $missing
