"""Pictures of the goods: every catalog item that is not a decor piece (food, raw materials, the
workshop's half-products, the market's order goods and the study chain).

Decor pieces are shown by their decor texture, the picture they have in the tank; a good never
stands in a tank, so it is drawn as the thing itself, on a transparent ground, lit from the upper
left like the rest of the art. The sheets show them in a 42-unit tile, so each reads by its
silhouette and one or two colours rather than by detail.
"""

import math

from svgkit import Svg, blob, fmt, mix, rng_for, shade, smooth_path, poly_path

SIZE = 256


def canvas(name):
    return Svg(SIZE, SIZE), rng_for("good:" + name)


def ground_shadow(svg, cx, cy, rx, ry=None, op=0.32):
    """The soft shadow the object casts on the tile, down and to the right of it."""
    ry = ry if ry is not None else rx * 0.28
    svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#10201a" fill-opacity="%s" filter="%s"/>'
            % (fmt(cx + 6), fmt(cy), fmt(rx), fmt(ry), fmt(op), svg.blur(5)))


def pebble(svg, rng, cx, cy, rx, ry, col, wobble=0.08):
    d = smooth_path(blob(rng, cx, cy, rx, ry, wobble, 16), True, 0.9)
    g = svg.radial([(0, shade(col, 0.45)), (0.55, col), (1, shade(col, -0.45))], 0.35, 0.3, 0.75, 0.3, 0.25)
    svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="2" stroke-opacity="0.55"/>' % (d, g, shade(col, -0.6)))
    return d


def sprig(svg, rng, x0, y0, length, angle, col, leaves=7, width=9.0):
    """A cut stem of water weed with paired narrow leaves along it."""
    pts = []
    a = angle
    x, y = x0, y0
    for i in range(6):
        pts.append((x, y))
        a += rng.uniform(-0.12, 0.12)
        x += math.cos(a) * length / 5
        y += math.sin(a) * length / 5
    out = ['<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
           % (smooth_path(pts, False), shade(col, -0.25))]
    for k in range(leaves):
        t = (k + 1) / (leaves + 1)
        i = min(4, int(t * 5))
        f = t * 5 - i
        px = pts[i][0] + (pts[i + 1][0] - pts[i][0]) * f
        py = pts[i][1] + (pts[i + 1][1] - pts[i][1]) * f
        for side in (-1, 1):
            b = angle + side * 0.9
            ll = width * 2.4 * (1.1 - 0.5 * t)
            tx, ty = px + math.cos(b) * ll, py + math.sin(b) * ll
            nx, ny = -math.sin(b) * width * 0.35, math.cos(b) * width * 0.35
            c = mix(col, "#8fb862", rng.uniform(0, 0.45))
            out.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %sZ" fill="%s" stroke="%s" stroke-width="1" stroke-opacity="0.5"/>'
                       % (fmt(px), fmt(py), fmt((px + tx) / 2 + nx), fmt((py + ty) / 2 + ny), fmt(tx), fmt(ty),
                          fmt((px + tx) / 2 - nx), fmt((py + ty) / 2 - ny), fmt(px), fmt(py), c, shade(c, -0.5)))
    svg.add("".join(out))


# ---- the daily supply -------------------------------------------------------------------------

def food():
    """A tub of turtle pellets, its lid off, a few pellets spilled in front."""
    svg, rng = canvas("food")
    ground_shadow(svg, 128, 214, 84)
    body = svg.linear([(0, "#e9c23f"), (0.5, "#d9a62b"), (1, "#a8761c")], 0, 0, 1, 0)
    svg.add('<path d="M62 92 L194 92 L182 206 Q128 222 74 206 Z" fill="%s" stroke="#7a5414" stroke-width="3"/>' % body)
    # the label band with a turtle mark
    svg.add('<path d="M68 132 L188 132 L184 174 Q128 186 72 174 Z" fill="#fffcf2" stroke="#b38a3a" stroke-width="2"/>')
    svg.add('<ellipse cx="128" cy="153" rx="20" ry="13" fill="#315f4c"/>')
    svg.add('<circle cx="152" cy="151" r="6" fill="#315f4c"/>')
    for dx, dy in ((-15, -11), (13, -11), (-15, 11), (13, 11)):
        svg.add('<ellipse cx="%d" cy="%d" rx="6" ry="4" fill="#315f4c"/>' % (128 + dx, 153 + dy))
    # the open mouth heaped with pellets
    svg.add('<ellipse cx="128" cy="92" rx="66" ry="17" fill="#8a5e1c" stroke="#7a5414" stroke-width="3"/>')
    heap = []
    for k in range(46):
        a = rng.uniform(0, math.tau)
        r = math.sqrt(rng.random())
        x = 128 + math.cos(a) * r * 56
        y = 88 + math.sin(a) * r * 12 - (1 - r) * 14
        heap.append((y, x))
    for y, x in sorted(heap):
        pellet(svg, rng, x, y)
    for x, y in ((52, 214), (70, 224), (200, 220), (214, 208), (186, 230)):
        pellet(svg, rng, x, y, 1.2)
    return svg.text()


def pellet(svg, rng, x, y, s=1.0):
    col = rng.choice(["#74502c", "#8a5f32", "#6a4526"])
    svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="#3f2a16" stroke-width="1"/>'
            '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#e9c98a" fill-opacity="0.6"/>'
            % (fmt(x), fmt(y), fmt(7 * s), fmt(5 * s), col, fmt(x - 2 * s), fmt(y - 1.5 * s), fmt(2.6 * s), fmt(1.6 * s)))


# ---- the water weed chain -----------------------------------------------------------------------

def plant0():
    """A loose handful of freshly pulled water weed, still wet."""
    svg, rng = canvas("plant0")
    ground_shadow(svg, 128, 206, 92)
    for k in range(9):
        a = -math.pi * 0.5 + (k - 4) * 0.2 + rng.uniform(-0.08, 0.08)
        sprig(svg, rng, 128 + (k - 4) * 5, 206, rng.uniform(150, 186), a, rng.choice(["#4f7d3f", "#5f8f46", "#3f6b3a"]), 8, 13)
    # a twist of stem binding them and drops of water
    svg.add('<path d="M108 196 Q128 188 150 196" fill="none" stroke="#c9b27a" stroke-width="7" stroke-linecap="round"/>')
    for x, y in ((70, 150), (186, 120), (96, 92)):
        svg.add('<ellipse cx="%d" cy="%d" rx="5" ry="7" fill="#dff1ec" fill-opacity="0.85" stroke="#7aa59a" stroke-width="1.2"/>' % (x, y))
    return svg.text()


def pot(svg, x, y, w, h, col="#b9744a"):
    """A small nursery pot, seen a little from above."""
    g = svg.linear([(0, shade(col, 0.25)), (0.6, col), (1, shade(col, -0.4))], 0, 0, 1, 0)
    svg.add('<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="%s" stroke="%s" stroke-width="2.5"/>'
            % (fmt(x - w / 2), fmt(y), fmt(x + w / 2), fmt(y), fmt(x + w * 0.38), fmt(y + h), fmt(x - w * 0.38), fmt(y + h),
               g, shade(col, -0.55)))
    svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#4a3522" stroke="%s" stroke-width="2.5"/>'
            % (fmt(x), fmt(y), fmt(w / 2), fmt(w * 0.14), shade(col, -0.45)))


def plant1():
    """Cuttings rooting in two small pots, one with a tag."""
    svg, rng = canvas("plant1")
    ground_shadow(svg, 128, 214, 96)
    for x, y, s in ((88, 150, 0.9), (166, 160, 1.0)):
        for k in range(3):
            a = -math.pi * 0.5 + (k - 1) * 0.35 + rng.uniform(-0.1, 0.1)
            sprig(svg, rng, x + (k - 1) * 5, y + 4, 96 * s, a, rng.choice(["#4f7d3f", "#5f8f46"]), 5, 8)
        pot(svg, x, y, 64 * s, 52 * s)
    # the plant tag stuck in the right pot
    svg.add('<path d="M196 174 L196 112 L214 104 L222 116 L206 122 L206 174 Z" fill="#fffcf2" stroke="#8f8a74" stroke-width="2"/>')
    svg.add('<path d="M200 130 L200 150" stroke="#315f4c" stroke-width="3" stroke-linecap="round"/>')
    return svg.text()


def plant2():
    """A seedling tray: rows of cells, each with a young sprig, seen from above at the scene's slant."""
    svg, rng = canvas("plant2")
    ground_shadow(svg, 128, 210, 108)
    tray = svg.linear([(0, "#4d5a50"), (1, "#2c352f")])
    svg.add('<path d="M30 118 L226 118 L238 196 L18 196 Z" fill="%s" stroke="#1c231e" stroke-width="3"/>' % tray)
    svg.add('<path d="M18 196 L238 196 L236 212 L20 212 Z" fill="#232b26"/>')
    rows = 3
    for r in range(rows):
        y0, y1 = 120 + r * 26, 120 + (r + 1) * 26
        for c in range(6):
            def at(t, y):
                left = 30 - 12 * (y - 118) / 78
                right = 226 + 12 * (y - 118) / 78
                return left + (right - left) * t
            x0a, x1a = at(c / 6 + 0.01, y0), at((c + 1) / 6 - 0.01, y0)
            x0b, x1b = at(c / 6 + 0.01, y1), at((c + 1) / 6 - 0.01, y1)
            svg.add('<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="#5b4328" stroke="#1c231e" stroke-width="1.5"/>'
                    % (fmt(x0a), fmt(y0 + 2), fmt(x1a), fmt(y0 + 2), fmt(x1b), fmt(y1 - 1), fmt(x0b), fmt(y1 - 1)))
    for r in range(rows):
        for c in range(6):
            x = 34 + 16 + c * 32 + (r - 1) * 2
            y = 134 + r * 26
            for k in range(2):
                a = -math.pi * 0.5 + (k - 0.5) * 0.6 + rng.uniform(-0.15, 0.15)
                sprig(svg, rng, x, y, rng.uniform(34, 48) * (0.85 + 0.1 * r), a, rng.choice(["#5f8f46", "#6f9d4c", "#4f7d3f"]), 3, 6)
    return svg.text()


# ---- the wood chain ---------------------------------------------------------------------------

def bark_limb(svg, rng, pts, w0, w1, bark, cut="#b89a6c"):
    left, right = [], []
    n = len(pts)
    for i, (x, y) in enumerate(pts):
        a, b = pts[min(i + 1, n - 1)], pts[max(i - 1, 0)]
        dx, dy = a[0] - b[0], a[1] - b[1]
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln, dx / ln
        wd = (w0 + (w1 - w0) * i / (n - 1)) / 2
        left.append((x + nx * wd, y + ny * wd))
        right.append((x - nx * wd, y - ny * wd))
    d = smooth_path(left + right[::-1], True, 0.8)
    g = svg.linear([(0, shade(bark, 0.3)), (0.5, bark), (1, shade(bark, -0.5))])
    svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="2.5"/>' % (d, g, shade(bark, -0.6)))
    clip = svg.clip(d)
    lines = []
    for k in range(3):
        off = (k - 1) * w0 * 0.22
        line = [(x, y + off + rng.uniform(-1, 1)) for x, y in pts]
        lines.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.6" stroke-opacity="0.5"/>'
                     % (smooth_path(line, False), shade(bark, -0.5)))
    svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(lines)))
    x, y = pts[0]
    svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="2"/>'
            % (fmt(x), fmt(y), fmt(w0 * 0.28), fmt(w0 * 0.5), cut, shade(bark, -0.5)))


def wood0():
    """A dead forked branch, bleached grey-brown."""
    svg, rng = canvas("wood0")
    ground_shadow(svg, 128, 196, 104)
    bark_limb(svg, rng, [(150, 112), (172, 82), (198, 58), (220, 40)], 26, 12, "#8a7458")
    bark_limb(svg, rng, [(24, 186), (80, 162), (130, 130), (180, 106), (236, 90)], 44, 20, "#7d6a52")
    bark_limb(svg, rng, [(96, 152), (86, 118), (70, 90)], 20, 9, "#8a7458")
    return svg.text()


def wood1():
    """Charred timber: two blackened blocks with the glossy, cracked skin of burnt wood."""
    svg, rng = canvas("wood1")
    ground_shadow(svg, 128, 206, 100)
    for x, y, w, h in ((40, 120, 150, 70), (76, 84, 146, 62)):
        top = '<path d="M%d %d L%d %d L%d %d L%d %d Z"' % (x, y, x + w, y, x + w + 22, y - 18, x + 22, y - 18)
        svg.add(top + ' fill="#3b342e" stroke="#120e0b" stroke-width="2.5"/>')
        g = svg.linear([(0, "#2f2925"), (1, "#17120f")])
        svg.add('<rect x="%d" y="%d" width="%d" height="%d" fill="%s" stroke="#120e0b" stroke-width="2.5"/>' % (x, y, w, h, g))
        svg.add('<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="#221c18" stroke="#120e0b" stroke-width="2.5"/>'
                % (x + w, y, x + w + 22, y - 18, x + w + 22, y + h - 18, x + w, y + h))
        # the alligator cracks of charring, with a dull sheen between them
        for r in range(3):
            for c in range(5):
                cx, cy = x + 12 + c * w / 5 + rng.uniform(-4, 4), y + 10 + r * h / 3 + rng.uniform(-3, 3)
                svg.add('<rect x="%s" y="%s" width="%s" height="%s" rx="3" fill="#4a423b" fill-opacity="0.8" stroke="#0b0806" stroke-width="1.5"/>'
                        % (fmt(cx), fmt(cy), fmt(w / 5 - 8), fmt(h / 3 - 7)))
        svg.add('<path d="M%d %d L%d %d" stroke="#a59a8c" stroke-width="3" stroke-opacity="0.35" stroke-linecap="round"/>'
                % (x + 10, y + 6, x + w - 20, y + 6))
    return svg.text()


def wood2():
    """A small stack of planed boards, pale and straight-grained."""
    svg, rng = canvas("wood2")
    ground_shadow(svg, 128, 206, 108)
    for i, (y, dx) in enumerate(((168, 0), (140, 10), (112, -6), (84, 6))):
        x0, x1 = 30 + dx, 214 + dx
        col = ["#d9b47c", "#e2c08a", "#d2aa72", "#e6c790"][i]
        svg.add('<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="%s" stroke="#8a6a3e" stroke-width="2"/>'
                % (x0, y, x1, y, x1 + 14, y - 14, x0 + 14, y - 14, shade(col, 0.18)))
        svg.add('<rect x="%d" y="%d" width="%d" height="22" fill="%s" stroke="#8a6a3e" stroke-width="2"/>' % (x0, y, x1 - x0, col))
        svg.add('<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="%s" stroke="#8a6a3e" stroke-width="2"/>'
                % (x1, y, x1 + 14, y - 14, x1 + 14, y + 8, x1, y + 22, shade(col, -0.2)))
        for k in range(3):
            yy = y + 5 + k * 6 + rng.uniform(-1, 1)
            svg.add('<path d="M%d %s Q%d %s %d %s" fill="none" stroke="#b08850" stroke-width="1.2" stroke-opacity="0.6"/>'
                    % (x0 + 6, fmt(yy), (x0 + x1) // 2, fmt(yy + rng.uniform(-2, 2)), x1 - 6, fmt(yy)))
        # the end grain
        svg.add('<ellipse cx="%d" cy="%d" rx="3" ry="6" fill="none" stroke="#a07a46" stroke-width="1.2"/>' % (x1 + 7, y + 4))
    return svg.text()


# ---- the stone chain ----------------------------------------------------------------------------

def stone0():
    """Three smooth river pebbles of different stones."""
    svg, rng = canvas("stone0")
    ground_shadow(svg, 128, 200, 104)
    pebble(svg, rng, 96, 160, 62, 42, "#9a9380")
    pebble(svg, rng, 168, 170, 50, 34, "#7d8a86")
    pebble(svg, rng, 136, 116, 44, 30, "#b4a88c")
    svg.add('<path d="M150 108 Q140 118 150 128" fill="none" stroke="#f2ead6" stroke-width="3" stroke-opacity="0.5"/>')
    return svg.text()


def stone1():
    """Flat bluestone slates, split thin and stacked."""
    svg, rng = canvas("stone1")
    ground_shadow(svg, 128, 200, 110)
    for i, (y, dx, col) in enumerate(((176, 0, "#5f7078"), (150, -12, "#6f8088"), (124, 10, "#66777f"), (100, -4, "#7a8a90"))):
        pts = [(26 + dx, y), (60 + dx, y - 26), (196 + dx, y - 30), (232 + dx, y - 4), (200 + dx, y + 6), (50 + dx, y + 8)]
        pts = [(x + rng.uniform(-3, 3), yy + rng.uniform(-2, 2)) for x, yy in pts]
        top = poly_path(pts)
        svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round" transform="translate(0 9)"/>'
                % (top, shade(col, -0.4), shade(col, -0.6)))
        g = svg.linear([(0, shade(col, 0.3)), (1, shade(col, -0.1))], 0, 0, 1, 1)
        svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (top, g, shade(col, -0.6)))
    return svg.text()


def stone2():
    """Washed gravel heaped in a shallow sieve, the mesh showing at its rim."""
    svg, rng = canvas("stone2")
    ground_shadow(svg, 128, 212, 110)
    svg.add('<ellipse cx="128" cy="168" rx="108" ry="40" fill="#8f7a52" stroke="#5e4e30" stroke-width="3"/>')
    svg.add('<path d="M20 168 Q128 236 236 168 L232 180 Q128 246 24 180 Z" fill="#6f5e3c" stroke="#5e4e30" stroke-width="2"/>')
    stones = []
    for k in range(90):
        a = rng.uniform(0, math.tau)
        r = math.sqrt(rng.random())
        x = 128 + math.cos(a) * r * 92
        y = 160 + math.sin(a) * r * 32 - (1 - r * r) * 44
        stones.append((y, x))
    for y, x in sorted(stones):
        col = rng.choice(["#c9c0a8", "#a8a08a", "#8f8a78", "#d8d0b8", "#9aa29a"])
        s = rng.uniform(7, 12)
        pebble(svg, rng, x, y, s, s * 0.7, col, 0.12)
    for k in range(9):
        x = 30 + k * 24
        svg.add('<path d="M%d 172 L%d 184" stroke="#c7b486" stroke-width="1.5" stroke-opacity="0.7"/>' % (x, x + 4))
    return svg.text()


# ---- the device chain ---------------------------------------------------------------------------

def bamboo(svg, x0, y0, x1, y1, r, col="#9bb35a"):
    """A length of bamboo seen from the side: a cylinder with nodes and an open cut end."""
    ang = math.degrees(math.atan2(y1 - y0, x1 - x0))
    length = math.hypot(x1 - x0, y1 - y0)
    g = svg.linear([(0, shade(col, 0.35)), (0.45, col), (1, shade(col, -0.45))])
    parts = ['<rect x="0" y="%s" width="%s" height="%s" fill="%s" stroke="%s" stroke-width="2.5"/>'
             % (fmt(-r), fmt(length), fmt(2 * r), g, shade(col, -0.6))]
    for t in (0.3, 0.68):
        x = length * t
        parts.append('<path d="M%s %s Q%s 0 %s %s" fill="none" stroke="%s" stroke-width="4"/>'
                     % (fmt(x), fmt(-r), fmt(x + 6), fmt(x), fmt(r), shade(col, -0.35)))
        parts.append('<path d="M%s %s Q%s 0 %s %s" fill="none" stroke="%s" stroke-width="2" stroke-opacity="0.6"/>'
                     % (fmt(x + 4), fmt(-r), fmt(x + 10), fmt(x + 4), fmt(r), shade(col, 0.4)))
    parts.append('<ellipse cx="%s" cy="0" rx="%s" ry="%s" fill="#e6dcae" stroke="%s" stroke-width="2.5"/>'
                 % (fmt(length), fmt(r * 0.42), fmt(r), shade(col, -0.55)))
    parts.append('<ellipse cx="%s" cy="0" rx="%s" ry="%s" fill="#5a4a2a"/>' % (fmt(length), fmt(r * 0.3), fmt(r * 0.74)))
    svg.add('<g transform="translate(%s %s) rotate(%s)">%s</g>' % (fmt(x0), fmt(y0), fmt(ang), "".join(parts)))


def gear0():
    """Two cut lengths of bamboo tube."""
    svg, rng = canvas("gear0")
    ground_shadow(svg, 128, 204, 108)
    bamboo(svg, 26, 128, 214, 96, 22, "#a7b962")
    bamboo(svg, 40, 180, 226, 160, 26, "#93ab52")
    return svg.text()


def pipe(svg, d, width, col="#dfe6e2"):
    svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="butt" stroke-linejoin="round"/>'
            % (d, shade(col, -0.55), fmt(width + 5)))
    svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (d, col, fmt(width)))
    svg.add('<path d="%s" fill="none" stroke="#ffffff" stroke-width="%s" stroke-opacity="0.6" stroke-linejoin="round" transform="translate(-3 -4)"/>'
            % (d, fmt(width * 0.22)))


def gear1():
    """Plumbing fittings: an elbow and a tee with their collars, in pale grey plastic."""
    svg, rng = canvas("gear1")
    ground_shadow(svg, 128, 210, 104)
    pipe(svg, "M40 186 L40 120 Q40 92 68 92 L118 92", 30)
    for x, y, vertical in ((40, 178, True), (112, 92, False)):
        w, h = (44, 18) if vertical else (18, 44)
        svg.add('<rect x="%s" y="%s" width="%d" height="%d" rx="4" fill="#c8d1cc" stroke="#6f7a74" stroke-width="2.5"/>'
                % (fmt(x - w / 2), fmt(y - h / 2), w, h))
    pipe(svg, "M138 176 L230 176", 30)
    pipe(svg, "M184 176 L184 108", 30)
    for x, y, vertical in ((142, 176, False), (226, 176, False), (184, 112, True)):
        w, h = (44, 18) if vertical else (18, 44)
        svg.add('<rect x="%s" y="%s" width="%d" height="%d" rx="4" fill="#c8d1cc" stroke="#6f7a74" stroke-width="2.5"/>'
                % (fmt(x - w / 2), fmt(y - h / 2), w, h))
    svg.add('<ellipse cx="184" cy="102" rx="16" ry="6" fill="#3f4a45"/>')
    return svg.text()


def gear2():
    """A mesh bag of filter media: ceramic rings showing through the net, tied at the neck."""
    svg, rng = canvas("gear2")
    ground_shadow(svg, 128, 214, 100)
    outline = [(60, 110), (96, 80), (160, 80), (198, 112), (214, 168), (196, 206), (128, 218), (60, 206), (42, 166)]
    d = smooth_path(outline, True, 0.9)
    svg.add('<path d="%s" fill="#2f5a54" stroke="#173632" stroke-width="3"/>' % d)
    clip = svg.clip(d)
    rings = []
    for k in range(34):
        x, y = rng.uniform(50, 206), rng.uniform(84, 214)
        rings.append((y, x))
    inner = []
    for y, x in sorted(rings):
        col = rng.choice(["#e7dcc2", "#d9cba8", "#cfc1a0"])
        inner.append('<ellipse cx="%s" cy="%s" rx="15" ry="10" fill="%s" stroke="#8f8264" stroke-width="2"/>'
                     '<ellipse cx="%s" cy="%s" rx="6" ry="4" fill="#5f5644"/>' % (fmt(x), fmt(y), col, fmt(x), fmt(y)))
    # the net over them
    for k in range(-8, 9):
        inner.append('<path d="M%d 60 L%d 230" stroke="#1d3f3a" stroke-width="2.5" stroke-opacity="0.8"/>' % (128 + k * 16 - 60, 128 + k * 16 + 60))
        inner.append('<path d="M%d 60 L%d 230" stroke="#1d3f3a" stroke-width="2.5" stroke-opacity="0.8"/>' % (128 + k * 16 + 60, 128 + k * 16 - 60))
    svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(inner)))
    svg.add('<path d="%s" fill="none" stroke="#173632" stroke-width="3"/>' % d)
    # the tied neck and its tag
    svg.add('<path d="M104 84 Q128 52 152 84" fill="#2f5a54" stroke="#173632" stroke-width="3"/>')
    svg.add('<rect x="110" y="66" width="36" height="12" rx="5" fill="#e0c27a" stroke="#7a5f2a" stroke-width="2"/>')
    svg.add('<path d="M146 72 L182 50 L200 62 L168 86 Z" fill="#fffcf2" stroke="#8f8a74" stroke-width="2"/>')
    return svg.text()


# ---- the study chain ----------------------------------------------------------------------------

def study0():
    """A field water sample: a stoppered glass tube of greenish pond water with a written label."""
    svg, rng = canvas("study0")
    ground_shadow(svg, 132, 222, 56, 12)
    glass = "M100 64 L156 64 L156 196 Q156 224 128 224 Q100 224 100 196 Z"
    water = svg.linear([(0, "#9cc9a4", 0.9), (1, "#4f8a6a", 0.95)])
    svg.add('<path d="%s" fill="#eef6f0" fill-opacity="0.45" stroke="#5d7f74" stroke-width="3"/>' % glass)
    svg.add('<path d="M102 104 L154 104 L154 196 Q154 222 128 222 Q102 222 102 196 Z" fill="%s"/>' % water)
    svg.add('<ellipse cx="128" cy="104" rx="26" ry="5" fill="#c6e3cc" fill-opacity="0.9"/>')
    for k in range(7):
        svg.add('<circle cx="%s" cy="%s" r="%s" fill="#2f5a40" fill-opacity="0.5"/>'
                % (fmt(rng.uniform(108, 148)), fmt(rng.uniform(150, 214)), fmt(rng.uniform(1.5, 3.5))))
    svg.add('<rect x="108" y="132" width="40" height="44" rx="3" fill="#fffcf2" stroke="#8f8a74" stroke-width="2"/>')
    for k in range(3):
        svg.add('<path d="M114 %d L%d %d" stroke="#315f4c" stroke-width="2.5" stroke-linecap="round"/>' % (144 + k * 11, 142 - k * 6, 144 + k * 11))
    svg.add('<path d="M108 70 L108 192" stroke="#ffffff" stroke-width="5" stroke-opacity="0.55" stroke-linecap="round"/>')
    # the cork stopper
    cork = svg.linear([(0, "#d7b07a"), (1, "#9a7042")], 0, 0, 1, 0)
    svg.add('<path d="M96 34 L160 34 L156 70 L100 70 Z" fill="%s" stroke="#6a4a26" stroke-width="3"/>' % cork)
    svg.add('<ellipse cx="128" cy="34" rx="32" ry="7" fill="#e2c08c" stroke="#6a4a26" stroke-width="2.5"/>')
    return svg.text()


def card(svg, x, y, w, h, rot, fill="#fffcf2"):
    svg.add('<rect x="%s" y="%s" width="%s" height="%s" rx="6" fill="#10201a" fill-opacity="0.25" transform="rotate(%s 128 128) translate(5 6)" filter="%s"/>'
            % (fmt(x), fmt(y), fmt(w), fmt(h), fmt(rot), svg.blur(4)))
    svg.add('<rect x="%s" y="%s" width="%s" height="%s" rx="6" fill="%s" stroke="#8f8a74" stroke-width="2.5" transform="rotate(%s 128 128)"/>'
            % (fmt(x), fmt(y), fmt(w), fmt(h), fill, fmt(rot)))


def study1():
    """A water quality record card: a ruled table with a water drop and readings ticked off."""
    svg, rng = canvas("study1")
    card(svg, 40, 58, 176, 140, -6)
    parts = ['<path d="M84 98 q-14 -22 0 -34 q14 12 0 34 z" fill="#5f9fb0" stroke="#2f6a7a" stroke-width="2"/>',
             '<path d="M104 80 L196 80" stroke="#315f4c" stroke-width="5" stroke-linecap="round"/>']
    for k in range(4):
        y = 116 + k * 20
        parts.append('<path d="M54 %d L202 %d" stroke="#c9cdb8" stroke-width="2"/>' % (y, y))
        parts.append('<path d="M62 %d L%d %d" stroke="#687368" stroke-width="3.5" stroke-linecap="round"/>' % (y - 7, 104 + rng.randint(0, 20), y - 7))
        parts.append('<path d="M168 %d l6 6 l12 -12" fill="none" stroke="#4f8a45" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>' % (y - 8))
    parts.append('<path d="M150 104 L150 190" stroke="#c9cdb8" stroke-width="2"/>')
    svg.add('<g transform="rotate(-6 128 128)">%s</g>' % "".join(parts))
    return svg.text()


def study2():
    """A bound ecological survey report: a green cover with a leaf and a small bar chart."""
    svg, rng = canvas("study2")
    # the pages behind the cover
    card(svg, 58, 46, 150, 180, 5)
    svg.add('<rect x="48" y="40" width="152" height="182" rx="6" fill="#10201a" fill-opacity="0.3" transform="translate(6 7)" filter="%s"/>'
            % svg.blur(4))
    cover = svg.linear([(0, "#4a7d64"), (1, "#27503f")], 0, 0, 1, 1)
    svg.add('<rect x="48" y="40" width="152" height="182" rx="6" fill="%s" stroke="#163528" stroke-width="3"/>' % cover)
    # the binding
    svg.add('<rect x="48" y="40" width="22" height="182" rx="4" fill="#1f4434"/>')
    for y in range(56, 216, 22):
        svg.add('<circle cx="59" cy="%d" r="4" fill="#c9b27a"/>' % y)
    # title label, a leaf and a bar chart
    svg.add('<rect x="86" y="58" width="98" height="34" rx="4" fill="#fffcf2"/>')
    svg.add('<path d="M96 70 L174 70 M96 82 L150 82" stroke="#315f4c" stroke-width="4" stroke-linecap="round"/>')
    svg.add('<path d="M100 160 Q108 116 156 112 Q150 156 100 160 Z" fill="#8fc06a" stroke="#e3eadb" stroke-width="2"/>')
    svg.add('<path d="M100 160 Q124 136 150 118" fill="none" stroke="#e3eadb" stroke-width="2"/>')
    for i, h in enumerate((22, 34, 28, 44)):
        svg.add('<rect x="%d" y="%d" width="12" height="%d" fill="#e9c95a"/>' % (130 + i * 16, 206 - h, h))
    svg.add('<path d="M124 206 L196 206" stroke="#e3eadb" stroke-width="2"/>')
    return svg.text()


PAINTERS = {
    "food": food,
    "plant0": plant0, "plant1": plant1, "plant2": plant2,
    "wood0": wood0, "wood1": wood1, "wood2": wood2,
    "stone0": stone0, "stone1": stone1, "stone2": stone2,
    "gear0": gear0, "gear1": gear1, "gear2": gear2,
    "study0": study0, "study1": study1, "study2": study2,
}
