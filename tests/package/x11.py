#!/usr/bin/python3
"""What a player would see and do on an X display, without the game's help:

    x11.py shot OUT.png     the whole screen (xwd -root) as a PNG; prints "colours N top F" where F is
                            the share of the commonest colour, and exits 1 when the screen is blank
    x11.py close            asks every top-level window that speaks WM_DELETE_WINDOW to close, as a
                            window manager's close button does; exits 1 when there was none

Only the standard library and libX11, so it runs wherever the game's X libraries are.
"""
import collections
import ctypes
import struct
import subprocess
import sys
import zlib


def shot(path):
    raw = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    head = struct.unpack(">25I", raw[:100])
    header_size, width, height = head[0], head[4], head[5]
    byte_order, bpp, bytes_per_line = head[7], head[11], head[12]
    masks, ncolors = head[14:17], head[19]
    if bpp != 32:
        sys.exit("x11.py: a %d-bit screen; start Xvfb with a 24-bit depth" % bpp)
    if byte_order != 0 or tuple(masks) != (0xFF0000, 0xFF00, 0xFF):
        sys.exit("x11.py: an unexpected pixel layout (byte order %d, masks %s)" % (byte_order, masks))
    pixels = raw[header_size + 12 * ncolors:]
    counts = collections.Counter()
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]  # B, G, R, pad
        counts.update(line[i:i + 3] for i in range(0, len(line), 28))  # every 7th pixel
        row = bytearray(1 + 3 * width)
        row[1::3], row[2::3], row[3::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
    top = counts.most_common(1)[0][1] / sum(counts.values())
    print("colours %d top %.2f" % (len(counts), top))
    # A drawn screen has art and text: many colours, none covering nearly everything.
    return 0 if len(counts) >= 64 and top < 0.8 else 1


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def close():
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                  ctypes.POINTER(ctypes.c_int)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(None)
    if not dpy:
        sys.exit("x11.py: no X display")
    protocols_atom = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    delete_atom = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(dpy, x.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                 ctypes.byref(n))
    asked = 0
    for i in range(n.value):
        w = children[i]
        protocols, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        if not x.XGetWMProtocols(dpy, w, ctypes.byref(protocols), ctypes.byref(count)):
            continue
        if delete_atom not in [protocols[j] for j in range(count.value)]:
            continue
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = w
        ev.xclient.message_type = protocols_atom
        ev.xclient.format = 32
        ev.xclient.l[0] = delete_atom
        ev.xclient.l[1] = 0  # CurrentTime
        x.XSendEvent(dpy, w, 0, 0, ctypes.byref(ev))
        asked += 1
    x.XFlush(dpy)
    print("asked %d window(s) to close" % asked)
    return 0 if asked else 1


if __name__ == "__main__":
    if sys.argv[1:2] == ["shot"] and len(sys.argv) == 3:
        sys.exit(shot(sys.argv[2]))
    if sys.argv[1:] == ["close"]:
        sys.exit(close())
    sys.exit("usage: x11.py shot OUT.png | x11.py close")
