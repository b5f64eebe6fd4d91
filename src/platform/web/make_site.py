#!/usr/bin/env python3
"""The site folder of the browser build, for any static host.

Names that carry a hash of their content (velmora.<hash>.js, .wasm, .data, the page's script and
style) may be cached for ever; index.html, manifest.webmanifest and sw.js keep their names. The
pictures the page fetches per screen keep their packaged paths under assets/. Every text or
binary file worth it gets precompressed .gz and .br copies beside it.
"""

import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess

COMPRESSED = (".js", ".wasm", ".data", ".html", ".css", ".svg", ".webmanifest", ".json")


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed(out, name, data):
    stem, ext = os.path.splitext(name)
    final = "%s.%s%s" % (stem, digest(data), ext)
    with open(os.path.join(out, final), "wb") as f:
        f.write(data)
    return final


def precompress(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 512:
        return
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(data, 9, mtime=0))
    subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="folder with velmora.js, velmora.wasm, velmora.data")
    ap.add_argument("--page", required=True, help="the page's sources (index.html, page.js, ...)")
    ap.add_argument("--pictures", required=True, help="the pictures fetched per screen (assets/...)")
    ap.add_argument("--icons", required=True, help="the art pipeline's application icons")
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    a = ap.parse_args()

    shutil.rmtree(a.out, ignore_errors=True)
    os.makedirs(a.out)
    read = lambda *p: open(os.path.join(*p), "rb").read()

    names = {}
    for part in ("wasm", "data", "js"):
        names[part] = hashed(a.out, "velmora." + part, read(a.build, "velmora." + part))
    icons = {}
    for size in (192, 512):
        src = os.path.join(a.icons, "velmora-%d.png" % size)
        if not os.path.exists(src):  # the pipeline makes 48..512; a missing size is scaled by rsvg
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                            os.path.join(a.out, "tmp.png"), os.path.join(a.icons, "velmora.svg")], check=True)
            src = os.path.join(a.out, "tmp.png")
        icons[size] = hashed(a.out, "icon-%d.png" % size, read(src))
        if src.endswith("tmp.png"):
            os.unlink(src)
    turn = hashed(a.out, "turn-phone.svg", read(a.page, "turn-phone.svg"))
    css = hashed(a.out, "page.css", read(a.page, "page.css"))
    js = read(a.page, "page.js").decode()
    js = js.replace("@VELMORA_WASM@", names["wasm"]).replace("@VELMORA_DATA@", names["data"])
    js = js.replace("@VELMORA_JS@", names["js"])
    page_js = hashed(a.out, "page.js", js.encode())
    html = read(a.page, "index.html").decode()
    for key, value in (("@PAGE_CSS@", css), ("@PAGE_JS@", page_js), ("@ICON_192@", icons[192]), ("@TURN_SVG@", turn)):
        html = html.replace(key, value)
    with open(os.path.join(a.out, "index.html"), "w") as f:
        f.write(html)

    manifest = {
        "name": "苔湾 Turtle Velmora",
        "short_name": "苔湾",
        "description": "养一只真实物种的龟：喂养、布置生态缸、探索自然保护区。",
        "lang": "zh-CN",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "landscape",
        "background_color": "#f6f4e9",
        "theme_color": "#f6f4e9",
        "icons": [{"src": icons[s], "sizes": "%dx%d" % (s, s), "type": "image/png", "purpose": "any"}
                  for s in (192, 512)],
    }
    with open(os.path.join(a.out, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)

    pictures = []
    for base, _, files in os.walk(a.pictures):
        for n in sorted(files):
            full = os.path.join(base, n)
            rel = os.path.relpath(full, a.pictures).replace(os.sep, "/")
            os.makedirs(os.path.dirname(os.path.join(a.out, rel)), exist_ok=True)
            shutil.copy2(full, os.path.join(a.out, rel))
            pictures.append(rel)

    # The service worker keeps every file of this build; its version changes with any of them.
    files = ["index.html", "manifest.webmanifest", page_js, css, names["js"], names["wasm"], names["data"],
             icons[192], icons[512], turn] + sorted(pictures)
    version = digest("".join(files).encode() + read(a.out, "index.html"))
    sw = read(a.page, "sw.js").decode().replace("@VERSION@", version).replace("@FILES@", json.dumps(files, indent=1))
    with open(os.path.join(a.out, "sw.js"), "w") as f:
        f.write(sw)

    for base, _, files_here in os.walk(a.out):
        for n in files_here:
            if n.endswith(COMPRESSED):
                precompress(os.path.join(base, n))
    if a.stamp:
        with open(a.stamp, "w") as f:
            f.write(version + "\n")


if __name__ == "__main__":
    main()
