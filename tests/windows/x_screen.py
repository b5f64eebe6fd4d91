#!/usr/bin/python3
"""The X screen read straight from the server (XGetImage of the root window, which holds what wine's
GL windows draw too, where xwd's mixed-visual path does not):

    x_screen.py shot OUT.png [--region X,Y,W,H]
        the screen as a PNG; prints "colours N top F" (F: the share of the commonest colour) and
        exits 1 when nothing is drawn: fewer than 64 colours among every 7th pixel, or one colour
        covering 80 % of them (the rule of tests/package/x11.py); with --region also "region H",
        a digest of that rectangle's pixels, to tell whether two screens show the same there
    x_screen.py first-frame [--timeout S] [--shot OUT.png [--region X,Y,W,H]] [--close] -- COMMAND...
        starts COMMAND, reads the screen every few milliseconds and prints "first_frame_ms N" (timed
        from the start, by the same rule for the native game and for velmora.exe under wine) and
        "first_frame_at T" (the wall clock, ns) once the screen shows a drawn frame; with --shot
        keeps a screenshot of it, with --close then asks the program's windows to close as a window
        manager's close button does (tests/package/x11.py close, again every 5 s while the program
        runs). Exits with the program's status; 124 when no frame came within the time-out or the
        program did not end within a minute of the close (it is then killed), 125 when it ended
        before a frame.
"""
import collections
import ctypes
import hashlib
import os
import subprocess
import sys
import os
import struct
import time
import zlib

X11_PY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package", "x11.py")


class Screen:
    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("x_screen.py: no X display")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.width, self.height = x.XDisplayWidth(self.dpy, 0), x.XDisplayHeight(self.dpy, 0)

    def grab(self):
        """The screen as rows of B, G, R, pad bytes, and the length of a row."""
        image = self.x.XGetImage(self.dpy, self.root, 0, 0, self.width, self.height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            sys.exit("x_screen.py: the screen could not be read")
        # XImage (64-bit Xlib): data at byte 16, bytes_per_line at 44, bits_per_pixel at 48.
        data = ctypes.c_void_p.from_address(image + 16).value
        bytes_per_line = ctypes.c_int.from_address(image + 44).value
        bits_per_pixel = ctypes.c_int.from_address(image + 48).value
        pixels = ctypes.string_at(data, bytes_per_line * self.height)
        self.x.XFree(data)
        self.x.XFree(image)
        if bits_per_pixel != 32:
            sys.exit("x_screen.py: a %d-bit screen; start Xvfb with a 24-bit depth" % bits_per_pixel)
        return pixels, bytes_per_line

    def measure(self, pixels, bytes_per_line):
        counts = collections.Counter()
        for y in range(0, self.height, 7):
            line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * self.width]
            counts.update(line[i:i + 3] for i in range(0, len(line), 28))
        top = counts.most_common(1)[0][1] / sum(counts.values())
        return len(counts), top

    def drawn(self):
        colours, top = self.measure(*self.grab())
        return colours >= 64 and top < 0.8

    def shot(self, path, region=None):
        pixels, bytes_per_line = self.grab()
        if region:
            x, y, w, h = region
            digest = hashlib.sha256()
            for row in range(y, min(y + h, self.height)):
                digest.update(pixels[row * bytes_per_line + 4 * x:row * bytes_per_line + 4 * min(x + w, self.width)])
            print("region %s" % digest.hexdigest()[:16])
        rows = []
        for y in range(self.height):
            line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * self.width]
            row = bytearray(1 + 3 * self.width)
            row[1::3], row[2::3], row[3::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(row))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 6))
                    + chunk(b"IEND", b""))
        colours, top = self.measure(pixels, bytes_per_line)
        print("colours %d top %.2f" % (colours, top))
        return 0 if colours >= 64 and top < 0.8 else 1


def parse_region(text):
    try:
        x, y, w, h = (int(v) for v in text.split(","))
    except ValueError:
        sys.exit("x_screen.py: --region wants X,Y,W,H, not %r" % text)
    return x, y, w, h


def first_frame(args):
    timeout, shot, close, region = 120.0, None, False, None
    while args and args[0] != "--":
        if args[0] == "--timeout" and len(args) > 1:
            timeout, args = float(args[1]), args[2:]
        elif args[0] == "--shot" and len(args) > 1:
            shot, args = args[1], args[2:]
        elif args[0] == "--region" and len(args) > 1:
            region, args = parse_region(args[1]), args[2:]
        elif args[0] == "--close":
            close, args = True, args[1:]
        else:
            sys.exit(__doc__)
    args = args[1:]
    if not args:
        sys.exit(__doc__)
    screen = Screen()
    t0 = time.monotonic()
    game = subprocess.Popen(args, stdin=subprocess.DEVNULL)
    while True:
        if game.poll() is not None:
            print("x_screen.py: the program ended (status %d) before a frame" % game.returncode, file=sys.stderr)
            return 125
        if time.monotonic() - t0 > timeout:
            game.kill()
            game.wait()
            print("x_screen.py: no frame within %.0f s" % timeout, file=sys.stderr)
            return 124
        if screen.drawn():
            break
        time.sleep(0.005)
    print("first_frame_ms %.0f" % ((time.monotonic() - t0) * 1000))
    print("first_frame_at %d" % time.time_ns(), flush=True)
    if shot and screen.shot(shot, region) != 0:
        print("x_screen.py: the screen went blank again after the first frame", file=sys.stderr)
    if not close:
        code = game.wait()
        return code if code >= 0 else 128 - code
    # Asked again every few seconds, as a player clicks again: wine drops a close request that
    # reaches a window while its thread is still busy starting.
    for asked in range(12):
        subprocess.run(["/usr/bin/python3", X11_PY, "close"], stdout=subprocess.DEVNULL)
        try:
            code = game.wait(timeout=5)
            if asked:
                print("x_screen.py: the program ended after %d close requests" % (asked + 1), file=sys.stderr)
            return code if code >= 0 else 128 - code
        except subprocess.TimeoutExpired:
            pass
    game.kill()
    game.wait()
    print("x_screen.py: the program did not end within a minute of the close request", file=sys.stderr)
    return 124


def main():
    if sys.argv[1:2] == ["shot"] and len(sys.argv) == 3:
        return Screen().shot(sys.argv[2])
    if sys.argv[1:2] == ["shot"] and len(sys.argv) == 5 and sys.argv[3] == "--region":
        return Screen().shot(sys.argv[2], parse_region(sys.argv[4]))
    if sys.argv[1:2] == ["first-frame"]:
        return first_frame(sys.argv[2:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
