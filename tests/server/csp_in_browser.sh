#!/usr/bin/env bash
# The pages' Content-Security-Policy in a real browser: a page built as emscripten builds one (an
# external script that compiles its wasm from a streamed, gzip-coded fetch, calls the API and starts
# a worker) runs under it, and eval does not.
#   csp_in_browser.sh VELMORA_SERVER     (exit 77, a skip, without Debian's chromium)
set -euo pipefail
server=$1
browser=/usr/bin/chromium
[[ -x $browser ]] || { echo "no $browser: skipped"; exit 77; }
work=$(mktemp -d /tmp/velmora-csp.XXXXXX)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

site=$work/site
mkdir -p "$site"
cat >"$site/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>velmora</title>
<script src="velmora.3f9a1c2e.js"></script></head><body><p id="out">not run</p></body></html>
HTML
cat >"$site/velmora.3f9a1c2e.js" <<'JS'
(async () => {
  const out = [];
  try {
    await WebAssembly.instantiateStreaming(fetch('velmora.3f9a1c2e.wasm'));
    out.push('wasm ok');
  } catch (e) { out.push('wasm failed: ' + e); }
  try { out.push('api ' + (await (await fetch('/healthz')).json()).ok); } catch (e) { out.push('api failed: ' + e); }
  try { eval('1'); out.push('eval allowed'); } catch (e) { out.push('eval blocked'); }
  try { new Worker('worker.js'); out.push('worker ok'); } catch (e) { out.push('worker failed: ' + e); }
  document.getElementById('out').textContent = out.join('; ');
})();
JS
echo 'postMessage(1);' >"$site/worker.js"
printf '\0asm\1\0\0\0' >"$site/velmora.3f9a1c2e.wasm"
gzip -kn9 "$site/velmora.3f9a1c2e.wasm" "$site/velmora.3f9a1c2e.js"

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --database "sqlite:$work/server.db" --web-dir "$site" --access-log "$work/access.log" \
    2>"$work/server.log" &
pid=$!
for _ in $(seq 1 100); do
    /usr/bin/python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/healthz', timeout=2)" 2>/dev/null && break
    sleep 0.1
done
dom=$(timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
    --virtual-time-budget=10000 --dump-dom "http://127.0.0.1:$port/" 2>/dev/null) || true
result=$(sed -n 's:.*<p id="out">\(.*\)</p>.*:\1:p' <<<"$dom")
echo "page: $result"
[[ $result == "wasm ok; api true; eval blocked; worker ok" ]] || {
    echo "FAIL: expected \"wasm ok; api true; eval blocked; worker ok\""
    cat "$work/access.log" "$work/server.log"
    exit 1
}
grep -q 'GET /velmora.3f9a1c2e.wasm 200' "$work/access.log" || { echo "FAIL: the wasm was not fetched"; exit 1; }
echo "ok: the page runs under the policy and eval is refused"
