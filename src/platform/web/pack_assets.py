#!/usr/bin/env python3
"""The browser build's share of the packaged assets, in two folders.

preload/: what the page loads before its first frame (data, icons, the credits, the decor
textures, the fonts cut down to the characters the game's own texts use, the ambient loop as
Ogg Vorbis). pictures/: the scene and species pictures, which the page fetches when a screen
first shows them. The desktop's fonts also carry all of GB2312 for what players type; the page
keeps to the game's texts to stay small (a typed character outside them shows as a blank box).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FETCHED = ("art/",)
KEPT_WITH_PAGE = ("art/decor/",)


def copy(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copy2(src, dst)


def subset_font(src, dst, chars):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join("U+%04X" % ord(c) for c in sorted(chars)))
        unicodes = f.name
    try:
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        subprocess.run([sys.executable, "-m", "fontTools.subset", src, "--unicodes-file=" + unicodes,
                        "--output-file=" + dst, "--name-IDs=*", "--name-languages=*", "--notdef-outline",
                        "--no-hinting", "--layout-features=*"], check=True)
    finally:
        os.unlink(unicodes)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True, help="the packaged assets/ folder")
    ap.add_argument("--source", required=True, help="the source tree (its texts decide the fonts' characters)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    args = ap.parse_args()

    sys.path.insert(0, os.path.join(args.source, "assets", "pipeline"))
    import fonts  # the desktop pipeline's own reading of the game's texts

    texts = fonts.text_characters(args.source)
    chars = set(texts) | set(chr(c) for c in range(0x20, 0x7F)) | set(fonts.EXTRA)

    preload = os.path.join(args.out, "preload", "assets")
    pictures = os.path.join(args.out, "pictures", "assets")
    for d in (os.path.join(args.out, "preload"), os.path.join(args.out, "pictures")):
        shutil.rmtree(d, ignore_errors=True)
    for base, _, files in os.walk(args.assets):
        for name in files:
            full = os.path.join(base, name)
            rel = os.path.relpath(full, args.assets).replace(os.sep, "/")
            if name.startswith(".") or rel.startswith("desktop/"):
                continue
            if rel == "stream.wav":
                os.makedirs(preload, exist_ok=True)
                subprocess.run(["sox", full, "-C", "3", os.path.join(preload, "stream.ogg")], check=True)
            elif rel.startswith("fonts/") and rel.endswith(".ttf"):
                subset_font(full, os.path.join(preload, rel), chars)
            elif rel.startswith(FETCHED) and not rel.startswith(KEPT_WITH_PAGE):
                copy(full, os.path.join(pictures, rel))
            else:
                copy(full, os.path.join(preload, rel))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d characters\n" % len(chars))


if __name__ == "__main__":
    main()
