"""Packs the game's desktop icon into a Windows .ico: the SVG drawn at each size Explorer and the
taskbar ask for, every image stored as PNG (which Windows reads in icons since Vista).

    make_ico.py ICON.svg OUT.ico
"""
import os
import struct
import subprocess
import sys
import tempfile

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


def render(svg, size, tmp):
    out = os.path.join(tmp, "%d.png" % size)
    r = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), svg, "-o", out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("make_ico: rsvg-convert failed at %d px: %s" % (size, r.stderr.strip()))
    with open(out, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_ico.py ICON.svg OUT.ico")
    svg, out = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        images = [(size, render(svg, size, tmp)) for size in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        side = 0 if size >= 256 else size  # 0 stands for 256 in the directory
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    with open(out + ".part", "wb") as f:
        f.write(header + entries + data)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
