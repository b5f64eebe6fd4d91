"""The style kit's icons: single-colour line art in white, so the builders can tint them to any colour.

Most come from the lucide-static set by the table below; the few the set has no good picture for
are drawn here in the same 24-unit grid, 2-unit round strokes. Every icon is rewritten into a plain
form (one group carrying the stroke style, simple shapes inside) that the game's SVG rasteriser
(nanosvg in SDL_image) reads exactly as a browser does.
"""

import os
import re

# icon id -> lucide-static file name
LUCIDE = {
    "turtle": "turtle", "home": "house", "camera": "camera", "rotate_left": "rotate-ccw", "rotate": "rotate-cw",
    "leaf": "leaf", "eye": "eye", "book": "book-open", "users": "users", "volume": "volume-2", "mute": "volume-x",
    "wave": "waves", "cloud": "cloud", "coin": "coins", "sun": "sun", "plant": "sprout", "drop": "droplet",
    "temp": "thermometer", "layers": "layers", "craft": "hammer", "pin": "map-pin", "expand": "maximize-2",
    "compass": "compass", "journal": "notebook-pen", "settings": "settings", "bag": "backpack", "target": "target",
    "map": "map", "shop": "store", "heart": "heart", "check": "check", "plus": "plus", "minus": "minus",
    "left": "chevron-left", "right": "chevron-right", "back": "arrow-left", "close": "x", "search": "search",
    "ruler": "ruler", "lock": "lock", "quit": "log-out",
}

# Our own drawings, same grid and stroke as the set.
OWN = {
    # food pellets dropping onto the water
    "feed": ('<circle cx="12" cy="3.8" r="1.3"/><circle cx="7.6" cy="8.2" r="1.3"/><circle cx="16.2" cy="9" r="1.3"/>'
             '<path d="M2 15.5 c1.7 -1.8 3.3 -1.8 5 0 s3.3 1.8 5 0 s3.3 -1.8 5 0 s3.3 1.8 5 0"/>'
             '<path d="M5 20.5 c1.3 -1.4 2.7 -1.4 4 0 s2.7 1.4 4 0 s2.7 -1.4 4 0"/>'),
}

# The size slider's knob is drawn in the kit's colours, not tinted: a deep green disc with a warm
# white ring, readable on both the track and the part left of it.
SCALE_KNOB = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
              '<circle cx="12" cy="12" r="10.5" fill="#234d3f"/>'
              '<circle cx="12" cy="12" r="7.2" fill="none" stroke="#fffcf2" stroke-width="2"/>'
              '<circle cx="12" cy="12" r="2.4" fill="#e3eadb"/></svg>\n')

STYLE = 'fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
HEAD = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'

SHAPE = re.compile(r"<(path|circle|rect|line|polyline|polygon|ellipse)\b[^>]*?/?>", re.S)


def icon_ids():
    return sorted(set(LUCIDE) | set(OWN))


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def spaced_path(d):
    """Path data with every number and flag apart. The set writes arc flags packed against the next
    number ("a10 10 0 0010-10"), which browsers read as two flags and 10, but nanosvg reads as the
    number 10, and the arc, with all after it, goes astray."""
    out, i, command, arg = [], 0, "", 0
    while i < len(d):
        c = d[i]
        if c.isspace() or c == ",":
            i += 1
        elif c.isalpha():
            command, arg = c, 0
            out.append(c)
            i += 1
        else:
            if command in "aA" and arg % 7 in (3, 4):  # the large-arc and sweep flags: one digit each
                out.append(c)
                i += 1
            else:
                m = NUMBER.match(d, i)
                if not m:
                    raise ValueError("path data: %r at %d" % (d, i))
                out.append(m.group(0))
                i = m.end()
            arg += 1
    return " ".join(out)


def from_lucide(text):
    shapes = []
    for m in SHAPE.finditer(text):
        s = re.sub(r"\s+", " ", m.group(0)).replace(" />", "/>")
        s = re.sub(r'\bd="([^"]*)"', lambda p: 'd="%s"' % spaced_path(p.group(1)), s)
        if not s.endswith("/>"):
            s = s[:-1] + "/>"
        shapes.append(s)
    if not shapes:
        raise ValueError("no shapes")
    return shapes


# The application icon for desktop menus: the game's own mark from the main screen's header (the white
# turtle on a deep green rounded square, 40 units with an 11-unit corner and the 24-unit icon inset by
# 8), drawn on a 44-unit canvas so the square keeps a small margin as desktop icons do.
APP_ICON_SIZES = (48, 128, 256, 512)


def app_icon(lucide_dir):
    with open(os.path.join(lucide_dir, LUCIDE["turtle"] + ".svg"), encoding="utf-8") as f:
        shapes = from_lucide(f.read())
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="-2 -2 44 44">'
            '<rect width="40" height="40" rx="11" fill="#234d3f"/>'
            '<g transform="translate(8 8)" fill="none" stroke="#fffcf2" stroke-width="2" stroke-linecap="round" '
            'stroke-linejoin="round">%s</g></svg>\n' % "".join(shapes))


def build(lucide_dir):
    """Icon id -> SVG text. Fails when the icon set lacks a file the table names."""
    out = {}
    missing = [name for name in LUCIDE.values() if not os.path.exists(os.path.join(lucide_dir, name + ".svg"))]
    if missing:
        raise SystemExit("assets: lucide-static lacks %s (in %s); run scripts/setup to install the npm packages"
                         % (", ".join(missing), lucide_dir))
    for icon, name in LUCIDE.items():
        with open(os.path.join(lucide_dir, name + ".svg"), encoding="utf-8") as f:
            shapes = from_lucide(f.read())
        out[icon] = '%s<g %s>%s</g></svg>\n' % (HEAD, STYLE, "".join(shapes))
    for icon, body in OWN.items():
        out[icon] = '%s<g %s>%s</g></svg>\n' % (HEAD, STYLE, body)
    out["scale_knob"] = SCALE_KNOB
    return out
