#!/usr/bin/env bash
# Builds this checkout's server with the thread-per-connection HTTP layer it had before the
# event-driven one (cpp-httplib, the last version of server/http_server.* before Boost.Beast), so
# that bench/server_compare.sh compares the two layers over the very same service and storage.
#
#   bench/old_layer.sh OUT_DIR      prints the build directory (OUT_DIR/src/build/release)
#
# OLD_LAYER_COMMIT names the commit whose server/http_server.* to take (default: the parent of the
# commit that brought in Boost.Beast).
set -euo pipefail
out=${1:?output directory}
here=$(cd "$(dirname "$0")/.." && pwd)
commit=${OLD_LAYER_COMMIT:-$(git -C "$here" log --format=%H -1 -S 'boost/beast/http.hpp' -- server/http_server.cpp)^}
rm -rf "$out/src"
mkdir -p "$out/src"
git -C "$here" archive HEAD | tar -x -C "$out/src"
cd "$out/src"
for f in server/http_server.cpp server/http_server.hpp; do git -C "$here" show "$commit:$f" >"$f"; done
python3 - <<'PY'
import re
hpp = open("server/http_server.hpp").read()
# The settings and the start-up line of today's server ask for the layer's I/O threads: it has none.
hpp = hpp.replace("    int port() const { return port_; }",
                  "    static int io_threads(const Config&) { return 0; }\n    int port() const { return port_; }", 1)
open("server/http_server.hpp", "w").write(hpp)
cm = open("server/CMakeLists.txt").read()
cm = re.sub(r"\npkg_check_modules\(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib\)\n", "\n", cm, count=1)
cm = cm.replace("find_package(PkgConfig REQUIRED)\n", "find_package(PkgConfig REQUIRED)\npkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)\n", 1)
cm = cm.replace("Boost::headers", "Boost::headers PkgConfig::HTTPLIB", 1)
open("server/CMakeLists.txt", "w").write(cm)
PY
cmake --preset release >/dev/null
cmake --build --preset release -j"${JOBS:-6}" --target velmora-server >/dev/null
echo "$out/src/build/release"
