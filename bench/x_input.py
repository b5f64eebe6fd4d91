#!/usr/bin/env python3
"""Pokes the game's window on an X display for the idle and start-up scripts, through libX11 and
libXtst (no xdotool needed): `click X Y` (moves, presses and releases the left button, then moves the
pointer to X2 Y2 if given), `hide` (unmaps every top-level window, which is what a window manager
does when it minimises one), `show` (maps them again), `fill` (moves and sizes every top-level
window to cover the screen: full screen as a window manager would make it, which Xvfb alone
does not), `cover S` (puts a window of its own over the whole screen for S seconds, as another
program's window over the game's)."""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

dpy = x11.XOpenDisplay(None)
if not dpy:
    sys.exit("x_input: no X display")


def top_windows():
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    n = ctypes.c_uint()
    x11.XQueryTree(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(n))
    return [children[i] for i in range(n.value)]


cmd = sys.argv[1]
if cmd == "click":
    x, y = int(sys.argv[2]), int(sys.argv[3])
    xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
    x11.XSync(dpy, 0)
    time.sleep(0.05)
    xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
    x11.XSync(dpy, 0)
    time.sleep(0.05)
    xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
    x11.XSync(dpy, 0)
    if len(sys.argv) > 5:
        time.sleep(0.05)
        xtst.XTestFakeMotionEvent(dpy, -1, int(sys.argv[4]), int(sys.argv[5]), 0)
elif cmd in ("hide", "show"):
    for w in top_windows():
        (x11.XUnmapWindow if cmd == "hide" else x11.XMapWindow)(dpy, w)
elif cmd == "fill":
    for w in top_windows():
        x11.XMoveResizeWindow(dpy, w, 0, 0, x11.XDisplayWidth(dpy, 0), x11.XDisplayHeight(dpy, 0))
elif cmd == "cover":
    cover = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, x11.XDisplayWidth(dpy, 0),
                                    x11.XDisplayHeight(dpy, 0), 0, 0, 0)
    x11.XMapWindow(dpy, cover)
    x11.XRaiseWindow(dpy, cover)
    x11.XSync(dpy, 0)
    time.sleep(float(sys.argv[2]))
else:
    sys.exit("x_input: click X Y [X2 Y2] | hide | show | fill | cover S")
x11.XSync(dpy, 0)
