"""Backgrounds: the tanks' habitats, the reserve's regions and the login backdrop.

Every scene is seen from above at a slant (far at the top, near at the bottom) in soft morning
light from the upper left. Water is painted calm and slightly translucent over its floor: the water
shader adds the movement. Where the turtle may swim comes from assets/scene_shapes.json, the file
the motion module is built with, and the banks are painted from it: a scene whose banks, stones,
logs or roots would lie under water the turtle swims in stops the build, naming the scene and the
place. The picture covers its view, so a view wider than the picture shows less of its top and
bottom: the water is painted to hold the turtle in every view the game shows a scene in.
"""

import math

import json
import os

from svgkit import Svg, fmt, mix, rng_for, shade, smooth_path, blob, lerp, smoothstep, poly_path

W, H = 1920, 1080


def persp(y):
    """Scale of things at picture height y: far things small, near things large."""
    return 0.55 + 0.7 * (y / H)


class Scene:
    def __init__(self, name, pal):
        self.name = name
        self.pal = pal
        self.rng = rng_for("scene:" + name)
        self.svg = Svg(W, H)
        self.shores = []
        self.obstacles = []  # (what, outline points in pixels) of solid things painted over the water

    # -- water and floor ---------------------------------------------------------------------------
    def water(self, top, bottom, floor_kind, veil=0.55, y0=0):
        svg, rng = self.svg, self.rng
        g = svg.linear([(0, top), (1, bottom)])
        svg.add('<rect y="%s" width="%d" height="%s" fill="%s"/>' % (fmt(y0), W, fmt(H - y0), g))
        floor = self.floor(floor_kind, y0)
        svg.add(floor)
        # the water column over the floor: thicker far away, where the eye looks through more water
        vg = svg.linear([(0, top, veil * 0.7), (0.4, mix(top, bottom, 0.4), veil * 0.8), (1, bottom, veil)])
        svg.add('<rect y="%s" width="%d" height="%s" fill="%s"/>' % (fmt(y0), W, fmt(H - y0), vg))
        # caustic light netting on the floor
        caus = svg.filter(
            '<feTurbulence type="turbulence" baseFrequency="0.007 0.016" numOctaves="2" seed="%d" result="t"/>'
            '<feColorMatrix in="t" type="matrix" values="0 0 0 0 1  0 0 0 0 0.99  0 0 0 0 0.86  -2.6 0 0 0 0.42"/>'
            % rng.randint(1, 999), "0", "0", "1", "1")
        svg.add('<rect y="%s" width="%d" height="%s" filter="%s" opacity="0.2"/>' % (fmt(y0), W, fmt(H - y0), caus))

    def floor(self, kind, y0):
        svg, rng = self.svg, self.rng
        out = []
        if kind in ("pebbles", "sand", "rocky", "mud", "leaves", "silt"):
            base = {"pebbles": "#8f8a6a", "sand": "#b7a77c", "rocky": "#6d7267", "mud": "#6a5a3c",
                    "leaves": "#5a4127", "silt": "#8a8466"}[kind]
            tex = svg.filter(
                '<feTurbulence type="fractalNoise" baseFrequency="0.006 0.013" numOctaves="4" seed="%d" result="t"/>'
                '<feColorMatrix in="t" type="matrix" values="0 0 0 0 %s  0 0 0 0 %s  0 0 0 0 %s  0 0 -1.6 0 1.05"/>'
                % ((rng.randint(1, 999),) + tuple(fmt(c * 0.6) for c in _rgb(base))), "0", "0", "1", "1")
            out.append('<rect y="%s" width="%d" height="%s" fill="%s" opacity="0.55"/>' % (fmt(y0), W, fmt(H - y0), base))
            out.append('<rect y="%s" width="%d" height="%s" filter="%s" opacity="0.55"/>' % (fmt(y0), W, fmt(H - y0), tex))
        if kind in ("pebbles", "rocky", "sand", "silt"):
            n = {"pebbles": 650, "rocky": 260, "sand": 160, "silt": 120}[kind]
            cols = {"pebbles": ["#a39c84", "#8c8570", "#b3a78a", "#6f6d5e", "#9a8e72", "#c0b79c", "#7d7a6a"],
                    "rocky": ["#7a7d73", "#63675d", "#8c8c80", "#55594f"],
                    "sand": ["#cbbf98", "#a99d78", "#d8cfae"], "silt": ["#9f9878", "#7f7a60"]}[kind]
            items = []
            for i in range(n):
                y = rng.uniform(y0, H + 20)
                s = persp(y)
                r = (rng.uniform(4, 12) if rng.random() < 0.85 else rng.uniform(12, 26)) * s if kind == "pebbles" else rng.uniform(5, 34) * s
                if kind == "sand":
                    r *= 0.5
                items.append((y, rng.uniform(-20, W + 20), r))
            items.sort()
            for y, x, r in items:
                col = rng.choice(cols)
                rx, ry = r * rng.uniform(1.0, 1.5), r * rng.uniform(0.55, 0.8)
                rot = rng.uniform(-25, 25)
                out.append('<g transform="translate(%s %s) rotate(%s)"><ellipse cy="%s" rx="%s" ry="%s" fill="#1b241c" fill-opacity="0.28"/>'
                           '<ellipse rx="%s" ry="%s" fill="%s"/><ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fffbe8" fill-opacity="0.22"/></g>'
                           % (fmt(x), fmt(y), fmt(rot), fmt(ry * 0.35), fmt(rx * 1.04), fmt(ry), fmt(rx), fmt(ry), col,
                              fmt(-rx * 0.25), fmt(-ry * 0.3), fmt(rx * 0.45), fmt(ry * 0.35)))
        if kind == "leaves":
            cols = ["#7a4f28", "#8f5e2e", "#6b4424", "#9c6b34", "#5a3a1e", "#a87a3c"]
            for i in range(520):
                y = rng.uniform(y0, H + 20)
                s = persp(y)
                x = rng.uniform(-20, W + 20)
                out.append(self.leaf_shape(x, y, rng.uniform(14, 30) * s, rng.uniform(0, 360), rng.choice(cols), 0.85))
        if kind == "mud":
            for i in range(140):
                y = rng.uniform(y0, H)
                s = persp(y)
                x = rng.uniform(0, W)
                out.append(self.leaf_shape(x, y, rng.uniform(12, 24) * s, rng.uniform(0, 360), rng.choice(["#4a3a22", "#5b4526", "#3d301c"]), 0.6))
            for i in range(30):
                y = rng.uniform(y0, H)
                x = rng.uniform(0, W)
                out.append(self.twig(x, y, rng.uniform(40, 120) * persp(y), rng.uniform(-0.5, 0.5), "#3b2d1c"))
        return "".join(out)

    def leaf_shape(self, x, y, size, rot, col, op=1.0):
        """A fallen leaf lying flat: foreshortened by the slant, with its midrib."""
        return ('<g transform="translate(%s %s) scale(1 0.62) rotate(%s)" fill-opacity="%s">'
                '<path d="M%s 0 C%s %s %s %s %s 0 C%s %s %s %s %s 0Z" fill="%s" stroke="%s" stroke-width="1" stroke-opacity="0.5"/>'
                '<path d="M%s 0 L%s 0" stroke="%s" stroke-width="1" stroke-opacity="%s"/></g>'
                % (fmt(x), fmt(y), fmt(rot), fmt(op), fmt(-size), fmt(-size * 0.5), fmt(-size * 0.62), fmt(size * 0.4), fmt(-size * 0.5), fmt(size),
                   fmt(size * 0.4), fmt(size * 0.5), fmt(-size * 0.5), fmt(size * 0.62), fmt(-size), col, shade(col, -0.4),
                   fmt(-size * 1.15), fmt(size * 0.9), shade(col, 0.25), fmt(op * 0.7)))

    def twig(self, x, y, length, ang, col):
        pts = [(x + math.cos(ang) * length * t, y + math.sin(ang) * length * t * 0.4 + math.sin(t * 5) * 3) for t in (0, 0.3, 0.6, 1)]
        return '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-opacity="0.7"/>' % (
            smooth_path(pts, False), col, fmt(3 * persp(y)))

    # -- land ------------------------------------------------------------------------------------
    def land(self, d, base, kind="grass", shore=None):
        """A bank: textured ground, a wet dark rim and a bright waterline along the shore polyline."""
        svg, rng = self.svg, self.rng
        freq = {"grass": "0.01 0.02", "mud": "0.008 0.02", "sand": "0.012 0.03", "rock": "0.006 0.012", "moss": "0.012 0.022"}[kind]
        tex = svg.filter(
            '<feTurbulence type="fractalNoise" baseFrequency="%s" numOctaves="4" seed="%d" result="t"/>'
            '<feColorMatrix in="t" type="matrix" values="0 0 0 0 0.08  0 0 0 0 0.12  0 0 0 0 0.06  0 0 -1.1 0 0.6" result="d"/>'
            '<feComposite in="d" in2="SourceAlpha" operator="in" result="di"/>'
            '<feColorMatrix in="t" type="matrix" values="0 0 0 0 0.86  0 0 0 0 0.8  0 0 0 0 0.45  1.3 0 0 0 -0.68" result="l"/>'
            '<feComposite in="l" in2="SourceAlpha" operator="in" result="li"/>'
            '<feTurbulence type="fractalNoise" baseFrequency="0.05" numOctaves="2" seed="%d" result="g"/>'
            '<feColorMatrix in="g" type="matrix" values="0 0 0 0 0.1  0 0 0 0 0.14  0 0 0 0 0.05  0 0 -0.9 0 0.5" result="gd"/>'
            '<feComposite in="gd" in2="SourceAlpha" operator="in" result="gi"/>'
            '<feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="di"/><feMergeNode in="li"/><feMergeNode in="gi"/></feMerge>'
            % (freq, rng.randint(1, 999), rng.randint(1, 999)), "0", "0", "1", "1")
        g = svg.linear([(0, shade(base, 0.1)), (1, shade(base, -0.15))])
        if shore:
            wet = smooth_path(shore, False)
            svg.add('<path d="%s" fill="none" stroke="#d9d2a8" stroke-width="90" stroke-opacity="0.22" filter="%s"/>' % (wet, svg.blur(24)))
            sw = svg.blur(10)
            svg.add('<path d="%s" fill="none" stroke="#eef5dc" stroke-width="26" stroke-opacity="0.35" filter="%s"/>' % (wet, sw))
        svg.add('<path d="%s" fill="%s" filter="%s"/>' % (d, g, tex))
        if shore:
            clip = svg.clip(d)
            svg.add('<g clip-path="%s"><path d="%s" fill="none" stroke="%s" stroke-width="46" stroke-opacity="0.55" filter="%s"/></g>'
                    % (clip, wet, shade(base, -0.55), svg.blur(12)))
            svg.add('<path d="%s" fill="none" stroke="#fbf6dc" stroke-width="2.2" stroke-opacity="0.55"/>' % wet)

    def shoreline(self, fn, wobble=10.0, steps=64):
        rng = self.rng
        phases = [rng.uniform(0, math.tau) for _ in range(3)]
        pts = []
        for i in range(steps + 1):
            x = -40 + (W + 80) * i / steps
            y = fn(x / W) * H + wobble * (math.sin(x / 97 + phases[0]) * 0.6 + math.sin(x / 41 + phases[1]) * 0.3
                                            + math.sin(x / 211 + phases[2]) * 0.8)
            pts.append((x, y))
        return pts

    def far_bank(self, fn, base, kind="grass", wobble=10.0, channels=()):
        """The bank beyond the water; channels (polyline, width) are cut through it to the water."""
        shore = self.shoreline(fn, wobble)
        self.shores.append(("far", shore))
        d = smooth_path([(-40, -40), (W + 40, -40)] + shore[::-1], True, 0.6)
        mask = None
        if channels:
            mid = self.svg.uid("k")
            cuts = "".join('<path d="%s" fill="none" stroke="#000" stroke-width="%s" stroke-linecap="round"/>'
                           % (smooth_path(p, False), fmt(w)) for p, w in channels)
            self.svg.define('<mask id="%s" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">'
                            '<rect width="%d" height="%d" fill="#fff"/><g filter="%s">%s</g></mask>'
                            % (mid, W, H, W, H, self.svg.blur(3), cuts))
            mask = "url(#%s)" % mid
            self.svg.add('<g mask="%s">' % mask)
        # the bank mirrored in the calm water just off the shore
        below = smooth_path([(x, y + 34) for x, y in shore], False)
        self.svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="80" stroke-opacity="0.32" filter="%s"/>'
                     % (below, shade(base, -0.45), self.svg.blur(20)))
        sheen = self.svg.linear([(0, "#eef4e4", 0.32), (1, "#eef4e4", 0.0)])
        top = min(y for _, y in shore)
        self.svg.add('<rect y="%s" width="%d" height="%s" fill="%s"/>' % (fmt(top), W, fmt(H * 0.22), sheen))
        self.land(d, base, kind, shore[::-1])
        if mask:
            land_clip = self.svg.clip(d)
            for p, w in channels:
                self.svg.add('<g clip-path="%s"><path d="%s" fill="none" stroke="#3f3a26" stroke-width="%s" stroke-opacity="0.5" filter="%s"/></g>'
                             % (land_clip, smooth_path(p, False), fmt(w * 1.35), self.svg.blur(w * 0.12)))
            self.svg.add("</g>")
        if kind in ("grass", "moss", "mud"):
            self.shore_grass(shore, GRASS if kind != "mud" else DRYGRASS, 2)
        return shore

    def near_bank(self, fn, base, kind="grass", wobble=10.0):
        shore = self.shoreline(fn, wobble)
        self.shores.append(("near", shore))
        d = smooth_path(shore + [(W + 40, H + 40), (-40, H + 40)], True, 0.6)
        self.land(d, base, kind, shore)
        if kind in ("grass", "moss", "mud"):
            self.shore_grass(shore, GRASS if kind != "mud" else DRYGRASS, 2)
        return shore

    # -- things on the banks and in the water -------------------------------------------------------
    def stones_along(self, shore, count, cols, size=(18, 46), spread=(-30, 10), avoid=None):
        """Stones strewn along a shore, none of them on water the turtle swims in (nor where `avoid`
        says, a test of scene fractions)."""
        rng = self.rng
        placed = tries = 0
        while placed < count and tries < count * 20:
            tries += 1
            x, y = rng.choice(shore[1:-1])
            x += rng.uniform(-30, 30)
            y += rng.uniform(*spread)
            r = rng.uniform(*size) * persp(y)
            col = rng.choice(cols)
            if (avoid and avoid(x / W, y / H)) or not self.clear_of_water(x, y, r * 1.5, r * 0.8):
                continue
            self.stone(x, y, r, col)
            placed += 1

    def clear_spots(self, count, xs, ys, sizes):
        """Up to `count` places (x, y, r) for a stone of radius r in the ranges, clear of the water the
        turtle swims in."""
        rng = self.rng
        out = []
        for tries in range(count * 40):
            if len(out) == count:
                break
            x, y = rng.uniform(*xs), rng.uniform(*ys)
            r = rng.uniform(*sizes) * persp(y)
            if self.clear_of_water(x, y, r * 1.5, r * 0.8):
                out.append((x, y, r))
        return out

    def clear_of_water(self, x, y, rx, ry):
        """Whether an ellipse of pixels lies clear of the water the turtle swims in, in every view."""
        ring = [(x + rx * math.cos(k * math.tau / 16), y + ry * math.sin(k * math.tau / 16)) for k in range(16)]
        return not any(drawn_in_swim_area(self.name, px / W, py / H) for px, py in ring + [(x, y)])

    def stone(self, x, y, r, col, moss=False):
        svg, rng = self.svg, self.rng
        pts = blob(rng, x, y, r * rng.uniform(1.1, 1.5), r * rng.uniform(0.6, 0.8), 0.12, 14)
        d = smooth_path(pts, True)
        g = svg.radial([(0, shade(col, 0.35)), (0.6, col), (1, shade(col, -0.45))], 0.35, 0.3, 0.75, 0.3, 0.25)
        svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#10201a" fill-opacity="0.32" filter="%s"/>'
                % (fmt(x + r * 0.25), fmt(y + r * 0.35), fmt(r * 1.4), fmt(r * 0.6), svg.blur(r * 0.25)))
        svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="1.5" stroke-opacity="0.4"/>' % (d, g, shade(col, -0.6)))
        self.obstacles.append(("stone", pts))
        if moss:
            m = blob(rng, x - r * 0.2, y - r * 0.35, r * 0.7, r * 0.3, 0.3, 10)
            svg.add('<path d="%s" fill="#6f8f45" fill-opacity="0.8" filter="%s"/>' % (smooth_path(m), svg.blur(2)))

    def grass_tuft(self, x, y, s, cols, blades=9, height=38):
        rng = self.rng
        out = []
        for k in range(blades):
            a = -math.pi / 2 + rng.uniform(-0.7, 0.7)
            L = height * s * rng.uniform(0.6, 1.2)
            bend = rng.uniform(-0.4, 0.4)
            x1 = x + math.cos(a) * L
            y1 = y + math.sin(a) * L
            cx_, cy_ = x + math.cos(a + bend) * L * 0.55, y + math.sin(a + bend) * L * 0.55
            wd = 2.6 * s
            out.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %sZ" fill="%s"/>'
                       % (fmt(x - wd), fmt(y), fmt(cx_ - wd * 0.5), fmt(cy_), fmt(x1), fmt(y1), fmt(cx_ + wd * 0.5), fmt(cy_),
                          fmt(x + wd), fmt(y), rng.choice(cols)))
        self.svg.add("".join(out))

    def grass_field(self, region_test, count, cols, height=34):
        rng = self.rng
        spots = []
        tries = 0
        while len(spots) < count and tries < count * 20:
            tries += 1
            x, y = rng.uniform(-20, W + 20), rng.uniform(-20, H + 20)
            if region_test(x / W, y / H):
                spots.append((y, x))
        for y, x in sorted(spots):
            self.grass_tuft(x, y, persp(y), cols, rng.randint(5, 10), height)

    def reeds(self, x, y, s, count=14, height=260, col="#7d8c4a"):
        rng = self.rng
        out = []
        for k in range(count):
            bx = x + rng.uniform(-40, 40) * s
            by = y + rng.uniform(-8, 8) * s
            L = height * s * rng.uniform(0.6, 1.1)
            lean = rng.uniform(-0.25, 0.25)
            tx, ty = bx + lean * L, by - L
            c = mix(col, rng.choice(["#a7a35c", "#5f7038", "#8f9a55"]), rng.uniform(0, 0.6))
            out.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                       % (fmt(bx), fmt(by), fmt(bx + lean * L * 0.3), fmt(by - L * 0.5), fmt(tx), fmt(ty), c, fmt(3.2 * s)))
            if rng.random() < 0.45:
                # plume
                out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#b49a66" fill-opacity="0.9" transform="rotate(%s %s %s)"/>'
                           % (fmt(tx), fmt(ty + 10 * s), fmt(5 * s), fmt(16 * s), fmt(math.degrees(lean)), fmt(tx), fmt(ty + 10 * s)))
            for j in range(2):
                # a leaf peeling off the stem
                f = rng.uniform(0.3, 0.7)
                lx, ly = bx + lean * L * f, by - L * f
                side = rng.choice((-1, 1))
                out.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                           % (fmt(lx), fmt(ly), fmt(lx + side * 30 * s), fmt(ly - 20 * s), fmt(lx + side * 60 * s), fmt(ly + 8 * s),
                              shade(c, -0.1), fmt(2.4 * s)))
        self.svg.add('<g>%s</g>' % "".join(out))

    def crown(self, x, y, r, col):
        """A tree or bush seen from above: many small leafy lobes, darker inside, lit from the upper left."""
        svg, rng = self.svg, self.rng
        svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#0f1c14" fill-opacity="0.4" filter="%s"/>'
                % (fmt(x + r * 0.25), fmt(y + r * 0.35), fmt(r * 1.05), fmt(r * 0.8), svg.blur(r * 0.18)))
        lobes = []
        for k in range(46):
            a = rng.uniform(0, math.tau)
            rr = r * math.sqrt(rng.random()) * 0.85
            lobes.append((rr, a))
        lobes.sort(reverse=True)
        out = []
        for rr, a in lobes:
            lx, ly = x + math.cos(a) * rr, y + math.sin(a) * rr * 0.85
            lr = r * rng.uniform(0.16, 0.26)
            toward = -(math.cos(a) * 0.7 + math.sin(a) * 0.7) * (rr / r)
            c = shade(mix(col, rng.choice(["#6f9a4a", "#3c6436", "#58843f"]), 0.35), 0.12 + toward * 0.35 - 0.2 * (1 - rr / r))
            out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(lx), fmt(ly), fmt(lr), c))
            out.append('<circle cx="%s" cy="%s" r="%s" fill="#fff8d8" fill-opacity="0.12"/>' % (fmt(lx - lr * 0.3), fmt(ly - lr * 0.3), fmt(lr * 0.5)))
        leafy = svg.filter('<feTurbulence type="fractalNoise" baseFrequency="0.09" numOctaves="2" seed="%d" result="t"/>'
                           '<feDisplacementMap in="SourceGraphic" in2="t" scale="%s" xChannelSelector="R" yChannelSelector="G"/>'
                           % (rng.randint(1, 999), fmt(r * 0.16)), "-20%", "-20%", "140%", "140%")
        svg.add('<g filter="%s">%s</g>' % (leafy, "".join(out)))

    def flowers(self, region_test, count, cols=("#f4f0e0", "#f1d76a", "#e9b8c8")):
        rng = self.rng
        out = []
        n = 0
        while n < count:
            x, y = rng.uniform(0, W), rng.uniform(0, H)
            if not region_test(x / W, y / H):
                continue
            n += 1
            s = persp(y)
            col = rng.choice(cols)
            for k in range(5):
                a = math.tau * k / 5
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(x + math.cos(a) * 3 * s), fmt(y + math.sin(a) * 2.2 * s), fmt(2.2 * s), col))
            out.append('<circle cx="%s" cy="%s" r="%s" fill="#d8a53a"/>' % (fmt(x), fmt(y), fmt(1.4 * s)))
        self.svg.add("<g>%s</g>" % "".join(out))

    def sun_dapples(self, region_test, count):
        svg, rng = self.svg, self.rng
        out = []
        n = 0
        while n < count:
            x, y = rng.uniform(0, W), rng.uniform(0, H)
            if not region_test(x / W, y / H):
                continue
            n += 1
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fff3c4" fill-opacity="0.16"/>'
                       % (fmt(x), fmt(y), fmt(rng.uniform(30, 90)), fmt(rng.uniform(16, 40))))
        svg.add('<g filter="%s">%s</g>' % (svg.blur(14), "".join(out)))

    def shore_grass(self, shore, cols, every=1, height=40):
        """Tufts leaning out over the water along a shore: the bank's edge reads soft, not cut."""
        rng = self.rng
        for i, (x, y) in enumerate(shore):
            if i % every:
                continue
            for k in range(3):
                self.grass_tuft(x + rng.uniform(-24, 24), y + rng.uniform(-22, 2), persp(y), cols, rng.randint(6, 11),
                                height * rng.uniform(0.7, 1.3))

    def fern(self, x, y, s, col="#5d7f3e"):
        rng = self.rng
        out = []
        for k in range(7):
            a = -math.pi / 2 + (k - 3) * 0.38 + rng.uniform(-0.1, 0.1)
            L = 120 * s * rng.uniform(0.7, 1.0)
            pts = [(x + math.cos(a) * L * t + math.cos(a + 1.2) * L * 0.15 * t * t, y + math.sin(a) * L * t) for t in (0, 0.35, 0.7, 1)]
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s"/>' % (smooth_path(pts, False), shade(col, -0.2), fmt(2 * s)))
            for j in range(1, 10):
                t = j / 10
                px = x + math.cos(a) * L * t + math.cos(a + 1.2) * L * 0.15 * t * t
                py = y + math.sin(a) * L * t
                ll = 20 * s * (1 - t * 0.7)
                for side in (-1, 1):
                    b = a + side * 1.1
                    out.append('<path d="M%s %s q%s %s %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                               % (fmt(px), fmt(py), fmt(math.cos(b) * ll * 0.5), fmt(math.sin(b) * ll * 0.5 - 3 * s),
                                  fmt(math.cos(b) * ll), fmt(math.sin(b) * ll), mix(col, "#8fb060", rng.uniform(0, 0.4)), fmt(3.2 * s)))
        self.svg.add('<g>%s</g>' % "".join(out))

    def broadleaf(self, x, y, s, col="#3f6e3a", count=6):
        rng = self.rng
        out = []
        for k in range(count):
            a = rng.uniform(-math.pi, 0)
            L = 150 * s * rng.uniform(0.7, 1.1)
            tx, ty = x + math.cos(a) * L, y + math.sin(a) * L * 0.7
            wd = L * 0.32
            nx, ny = -math.sin(a) * wd, math.cos(a) * wd * 0.7
            c = mix(col, rng.choice(["#5f9046", "#2f5a30", "#4c7e3c"]), rng.uniform(0, 0.6))
            g = self.svg.linear([(0, shade(c, 0.22)), (1, shade(c, -0.25))])
            out.append('<path d="M%s %s Q%s %s %s %s Q%s %s %s %sZ" fill="%s" stroke="%s" stroke-width="1.2" stroke-opacity="0.6"/>'
                       % (fmt(x), fmt(y), fmt((x + tx) / 2 + nx), fmt((y + ty) / 2 + ny), fmt(tx), fmt(ty),
                          fmt((x + tx) / 2 - nx), fmt((y + ty) / 2 - ny), fmt(x), fmt(y), g, shade(c, -0.45)))
            out.append('<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.4" stroke-opacity="0.6"/>'
                       % (fmt(x), fmt(y), fmt(tx), fmt(ty), shade(c, 0.3)))
        self.svg.add('<g>%s</g>' % "".join(out))

    def lotus_pad(self, x, y, r, col="#4f8a45"):
        svg, rng = self.svg, self.rng
        ry = r * 0.55
        notch = rng.uniform(0, 360)
        g = svg.radial([(0, shade(col, 0.25)), (0.8, col), (1, shade(col, -0.25))], 0.4, 0.35, 0.7)
        a0 = math.radians(notch)
        pts = []
        for i in range(40):
            a = a0 + 0.25 + (math.tau - 0.5) * i / 39
            pts.append((x + math.cos(a) * r, y + math.sin(a) * ry))
        pts.append((x, y))
        svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#0f2018" fill-opacity="0.25" filter="%s"/>'
                % (fmt(x + r * 0.08), fmt(y + ry * 0.25), fmt(r), fmt(ry), svg.blur(r * 0.08)))
        svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="1.5" stroke-opacity="0.6"/>' % (poly_path(pts), g, shade(col, -0.45)))
        for k in range(9):
            a = a0 + 0.25 + (math.tau - 0.5) * k / 8
            svg.add('<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.2" stroke-opacity="0.35"/>'
                    % (fmt(x), fmt(y), fmt(x + math.cos(a) * r * 0.9), fmt(y + math.sin(a) * ry * 0.9), shade(col, 0.35)))

    def lotus_flower(self, x, y, s):
        svg = self.svg
        for k in range(7):
            a = -math.pi / 2 + (k - 3) * 0.42
            L = 46 * s
            tx, ty = x + math.cos(a) * L, y + math.sin(a) * L
            g = svg.linear([(0, "#f3c7cf"), (1, "#d9788e")], 0.5, 0, 0.5, 1)
            svg.add('<path d="M%s %s Q%s %s %s %s Q%s %s %s %sZ" fill="%s" stroke="#b85a70" stroke-width="1" stroke-opacity="0.6"/>'
                    % (fmt(x), fmt(y), fmt(x + math.cos(a - 0.5) * L * 0.7), fmt(y + math.sin(a - 0.5) * L * 0.7), fmt(tx), fmt(ty),
                       fmt(x + math.cos(a + 0.5) * L * 0.7), fmt(y + math.sin(a + 0.5) * L * 0.7), fmt(x), fmt(y), g))
        svg.add('<circle cx="%s" cy="%s" r="%s" fill="#e9c95a"/>' % (fmt(x), fmt(y - 8 * s), fmt(8 * s)))

    def duckweed(self, x, y, r, count=60):
        rng = self.rng
        out = []
        for k in range(count):
            a = rng.uniform(0, math.tau)
            rr = r * math.sqrt(rng.random())
            px, py = x + math.cos(a) * rr, y + math.sin(a) * rr * 0.5
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                       % (fmt(px), fmt(py), fmt(rng.uniform(3, 6) * persp(py)), fmt(rng.uniform(2, 3.5) * persp(py)),
                          rng.choice(["#8db050", "#a3c25c", "#7aa046"])))
        self.svg.add("".join(out))

    def flow_streaks(self, y0, y1, count=40, op=0.25):
        """Current lines on the surface: short, gently curving, brighter where they bunch."""
        rng = self.rng
        out = []
        for k in range(count):
            y = rng.uniform(y0, y1)
            x = rng.uniform(-100, W)
            s = persp(y)
            L = rng.uniform(70, 220) * s
            bend = rng.uniform(-8, 8) * s
            out.append('<path d="M%s %s c%s %s %s %s %s %s" fill="none" stroke="#f4fbe8" stroke-width="%s" stroke-opacity="%s" stroke-linecap="round"/>'
                       % (fmt(x), fmt(y), fmt(L * 0.3), fmt(bend), fmt(L * 0.7), fmt(-bend), fmt(L), fmt(bend * 0.3),
                          fmt(rng.uniform(1.4, 3.0) * s), fmt(op * rng.uniform(0.35, 0.8))))
        self.svg.add('<g filter="%s">%s</g>' % (self.svg.blur(1.8), "".join(out)))

    def root_tangle(self, x, y, s, col="#5a4630"):
        rng = self.rng
        out = []
        for k in range(9):
            a = math.pi / 2 + rng.uniform(-0.9, 0.9)
            L = 160 * s * rng.uniform(0.5, 1)
            pts = [(x + rng.uniform(-30, 30) * s, y)]
            # roots reach down to the water's edge but not into the water the turtle swims in
            for t in (0.33, 0.66, 1):
                fx = (pts[0][0] + math.cos(a) * L * t) / W
                floor = drawn_top(self.name, fx) * H - 10 if 0 <= fx <= 1 else H
                if y + math.sin(a) * L * t * 0.8 > floor:
                    L = max(0.0, (floor - y) / (math.sin(a) * t * 0.8))
            for t in (0.33, 0.66, 1):
                pts.append((pts[0][0] + math.cos(a) * L * t + rng.uniform(-10, 10) * s, y + math.sin(a) * L * t * 0.8))
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                       % (smooth_path(pts, False), mix(col, "#7b6244", rng.uniform(0, 0.5)), fmt(rng.uniform(6, 12) * s)))
            self.obstacles.append(("root", pts))
        self.svg.add('<g>%s</g>' % "".join(out))

    def log(self, x0, y0, x1, y1, r, col="#6b5236"):
        """A fallen trunk: round-shaded bark with lengthwise furrows, a broken branch, moss, a cut end."""
        svg, rng = self.svg, self.rng
        ang = math.atan2(y1 - y0, x1 - x0)
        length = math.hypot(x1 - x0, y1 - y0)
        t = "translate(%s %s) rotate(%s)" % (fmt(x0), fmt(y0), fmt(math.degrees(ang)))
        ux, uy = math.cos(ang), math.sin(ang)
        self.obstacles.append(("log", [(x0 + ux * length * f - uy * r * side, y0 + uy * length * f + ux * r * side)
                                       for f in (0, 0.25, 0.5, 0.75, 1) for side in (-1, 1)]))
        body = "M0 %s Q%s %s %s %s L%s %s Q%s %s 0 %s Z" % (
            fmt(-r), fmt(length * 0.5), fmt(-r * 1.08), fmt(length), fmt(-r * 0.92), fmt(length), fmt(r * 0.92),
            fmt(length * 0.5), fmt(r * 1.08), fmt(r))
        g = svg.linear([(0, shade(col, 0.35)), (0.45, col), (1, shade(col, -0.55))], 0.5, 0, 0.5, 1)
        parts = ['<path d="%s" fill="#0f1c14" fill-opacity="0.35" transform="translate(8 %s)" filter="%s"/>' % (body, fmt(r * 0.6), svg.blur(r * 0.35)),
                 '<path d="%s" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % (body, g, shade(col, -0.6))]
        for k in range(7):
            off = -r * 0.75 + k * r * 0.25
            pts = [(s, off + rng.uniform(-1.5, 1.5)) for s in (r * 0.3, length * 0.3, length * 0.6, length - r * 0.2)]
            parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.6" stroke-opacity="0.45"/>' % (smooth_path(pts, False), shade(col, -0.55)))
        sx = length * rng.uniform(0.35, 0.6)
        parts.append('<path d="M%s %s l%s %s l%s %s l%s %sZ" fill="%s" stroke="%s" stroke-width="1.5"/>'
                     % (fmt(sx), fmt(-r * 0.7), fmt(r * 0.5), fmt(-r * 1.1), fmt(r * 0.45), fmt(r * 0.2), fmt(-r * 0.2), fmt(r * 0.95),
                        shade(col, 0.05), shade(col, -0.6)))
        for k in range(4):
            mx = length * rng.uniform(0.1, 0.9)
            m = blob(rng, mx, -r * 0.5, r * rng.uniform(0.35, 0.7), r * 0.22, 0.3, 10)
            parts.append('<path d="%s" fill="%s" fill-opacity="0.6" filter="%s"/>' % (smooth_path(m), rng.choice(["#667f42", "#74894a"]), svg.blur(2.5)))
        parts.append('<ellipse cx="%s" cy="0" rx="%s" ry="%s" fill="#b8976a" stroke="%s" stroke-width="2"/>' % (fmt(length), fmt(r * 0.38), fmt(r * 0.92), shade(col, -0.5)))
        for k in (0.65, 0.35):
            parts.append('<ellipse cx="%s" cy="0" rx="%s" ry="%s" fill="none" stroke="#8d6e46" stroke-width="1.3"/>' % (fmt(length), fmt(r * 0.38 * k), fmt(r * 0.92 * k)))
        svg.add('<g transform="%s">%s</g>' % (t, "".join(parts)))

    def creek(self, pts, width, col):
        """A tidal creek cut into the flats: dark water between wet, darker mud banks."""
        d = smooth_path(pts, False)
        self.svg.add('<path d="%s" fill="none" stroke="#4f4a32" stroke-width="%s" stroke-opacity="0.45" filter="%s"/>'
                     % (d, fmt(width * 1.7), self.svg.blur(width * 0.3)))
        self.svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" filter="%s"/>'
                     % (d, col, fmt(width), self.svg.blur(2.5)))
        self.svg.add('<path d="%s" fill="none" stroke="#e4ecdc" stroke-width="%s" stroke-opacity="0.14" filter="%s"/>'
                     % (d, fmt(width * 0.45), self.svg.blur(8)))

    def waterfall(self, x, top, bottom, width):
        """A fall over rocks: a pale sheet of water streaked white, ending in foam."""
        svg, rng = self.svg, self.rng
        sheet = svg.linear([(0, "#eef6ee", 0.55), (0.8, "#eef6ee", 0.35), (1, "#eef6ee", 0.1)])
        svg.add('<path d="M%s %s C%s %s %s %s %s %s L%s %s C%s %s %s %s %s %sZ" fill="%s" filter="%s"/>'
                % (fmt(x - width * 0.45), fmt(top), fmt(x - width * 0.5), fmt(lerp(top, bottom, 0.4)), fmt(x - width * 0.6),
                   fmt(lerp(top, bottom, 0.75)), fmt(x - width * 0.7), fmt(bottom), fmt(x + width * 0.7), fmt(bottom),
                   fmt(x + width * 0.6), fmt(lerp(top, bottom, 0.75)), fmt(x + width * 0.5), fmt(lerp(top, bottom, 0.4)),
                   fmt(x + width * 0.45), fmt(top), sheet, svg.blur(4)))
        out = []
        for k in range(34):
            f = rng.uniform(-0.45, 0.45)
            xs = x + f * width
            wob = rng.uniform(-5, 5)
            spread = 1.0 + abs(f) * 0.6
            out.append('<path d="M%s %s C%s %s %s %s %s %s" fill="none" stroke="#f6fbf2" stroke-width="%s" stroke-opacity="%s" stroke-linecap="round"/>'
                       % (fmt(xs), fmt(top + rng.uniform(0, 20)), fmt(xs + wob), fmt(lerp(top, bottom, 0.35)), fmt(x + f * width * spread - wob),
                          fmt(lerp(top, bottom, 0.7)), fmt(x + f * width * spread * 1.2), fmt(bottom - rng.uniform(0, 30)),
                          fmt(rng.uniform(1.5, 4.5)), fmt(rng.uniform(0.3, 0.75))))
        svg.add('<g filter="%s">%s</g>' % (svg.blur(1.2), "".join(out)))
        for k in range(16):
            svg.add('<circle cx="%s" cy="%s" r="%s" fill="#f7fbf2" fill-opacity="0.45" filter="%s"/>'
                    % (fmt(x + rng.uniform(-width * 0.9, width * 0.9)), fmt(bottom + rng.uniform(-12, 26)), fmt(rng.uniform(12, 28)), svg.blur(6)))

    def light(self, warm=0.22, vignette=0.38):
        svg = self.svg
        g = svg.radial([(0, "#fff4d2", warm), (0.6, "#fff4d2", 0.0)], 0.15, 0.05, 0.9)
        svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, g))
        v = svg.radial([(0.55, "#0b1812", 0.0), (1, "#0b1812", vignette)], 0.5, 0.48, 0.75)
        svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, v))

    def text(self):
        problems = swim_area_problems(self.name, self.shores, self.obstacles)
        if problems:
            raise SystemExit("assets: the banks of %r cover water the turtle swims in: %s" % (self.name, "; ".join(problems)))
        return self.svg.text()


# ----------------------------------------------------------------------------------------------
# The scene shapes: where the turtle swims, as the motion module has them
# ----------------------------------------------------------------------------------------------

SHAPES_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scene_shapes.json")
_shapes = None
PICTURE_ASPECT = W / H


def load_shapes(path=SHAPES_PATH):
    """Reads the scene shapes file; the build passes the one of the tree it builds."""
    global _shapes
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit("assets: cannot read the scene shapes %s: %s" % (path, e))
    narrow, wide = data["views"]
    if narrow < PICTURE_ASPECT - 1e-3:
        raise SystemExit("assets: %s: views narrower than the pictures (%.3f) would cut their sides; "
                         "the painters only allow for cut tops and bottoms" % (path, narrow))
    _shapes = data
    return data


def shapes():
    return _shapes if _shapes is not None else load_shapes()


def water_of(name):
    s = shapes()
    return (s["scenes"].get(name) or s["default"])["water"]


def bank_of(name):
    return (shapes()["scenes"].get(name) or {}).get("bank")


def swim_water_top(name, x):
    """The highest point (smallest y) of water the turtle can reach at scene x, per the motion rules."""
    w = water_of(name)
    x = min(w["x"][1], max(w["x"][0], x))
    top = w["y"][0]
    for r in w.get("rises", []):
        top = max(top, lerp(r["from"][1], r["to"][1], smoothstep(r["from"][0], r["to"][0], x)))
    return top


def swim_water_bottom(name, x):
    return max(swim_water_top(name, x), water_of(name)["y"][1])


def shrink_least():
    """How far the widest view squeezes the picture's height toward its middle (1 = not at all)."""
    return PICTURE_ASPECT / shapes()["views"][1]


def drawn_top(name, x):
    """The highest picture row (as a fraction) where the turtle is drawn at column x in any view."""
    top = swim_water_top(name, x)
    return top if top <= 0.5 else 0.5 + (top - 0.5) * shrink_least()


def drawn_bottom(name, x):
    bottom = swim_water_bottom(name, x)
    return bottom if bottom >= 0.5 else 0.5 + (bottom - 0.5) * shrink_least()


def drawn_in_swim_area(name, fx, fy):
    """Whether the turtle can be drawn at picture point (fx, fy) in some view: a view of aspect a shows
    scene row y at picture row 0.5 + (y - 0.5) k with k = picture aspect / a, columns unchanged."""
    w = water_of(name)
    if not w["x"][0] <= fx <= w["x"][1]:
        return False
    rows = (fy, 0.5 + (fy - 0.5) / shrink_least())
    return max(rows) >= swim_water_top(name, fx) and min(rows) <= swim_water_bottom(name, fx)


def swim_area_problems(name, shores, obstacles=()):
    """Banks and solid things drawn where the turtle swims: it would swim over dry land there."""
    out = []
    for side, pts in shores:
        for px, py in pts:
            fx, fy = px / W, py / H
            w = water_of(name)
            if not w["x"][0] <= fx <= w["x"][1]:
                continue
            if side == "far" and fy > drawn_top(name, fx):
                out.append("far bank at (%.2f, %.3f)" % (fx, fy))
            if side == "near" and fy < drawn_bottom(name, fx):
                out.append("near bank at (%.2f, %.3f)" % (fx, fy))
    for what, pts in obstacles:
        for px, py in pts:
            if drawn_in_swim_area(name, px / W, py / H):
                out.append("%s at (%.2f, %.3f)" % (what, px / W, py / H))
                break
    return out[:5]


def _rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


GRASS = ["#6f8d45", "#5d7c3b", "#86a255", "#7b9a4a", "#9bb264"]
DRYGRASS = ["#a09a5c", "#8a8a4e", "#b3a86a", "#7d8046"]
STONES = ["#8e8b78", "#a29c86", "#7a786a", "#b1a992"]


def far_line(base, amp=0.0, tilt=0.0):
    return lambda x: base + amp * math.sin(x * 5.2 + 1.0) + tilt * (x - 0.5)


# ----------------------------------------------------------------------------------------------
# The habitats of the tanks
# ----------------------------------------------------------------------------------------------

def room():
    sc = Scene("room", {})
    sc.water("#7fa898", "#3f7467", "pebbles", 0.5)
    rng = sc.rng

    # The swimmable edge is where the scene shapes put it, as drawn in the widest view; the painted
    # shore sits a little inside the land, so a turtle at the edge of the water is still in water.
    def edge(x):
        return max(drawn_top("room", x) - 0.04, 0.27)

    shore = sc.far_bank(edge, "#7d8a52", "grass", 16)
    # The basking slab: a broad flat stone on the bank around the bank point, its lower edge at the
    # waterline, so the turtle climbs out of the water onto it and slides back in beside it.
    bank = bank_of("room")
    bx, by = bank["at"]
    top = by - 0.085
    rim = [(bx + 0.095, None), (bx + 0.07, top + 0.012), (bx + 0.02, top), (bx - 0.04, top + 0.006),
           (bx - 0.08, top + 0.04), (bx - 0.095, top + 0.1), (bx - 0.085, None)]
    outline = []
    for x, y in rim:
        outline.append((x, edge(x) - 0.004 if y is None else y))
    # the toe: along the waterline from the left end back to the right end
    steps = 8
    x_left, x_right = outline[-1][0], outline[0][0]
    for k in range(1, steps):
        x = x_left + (x_right - x_left) * k / steps
        outline.append((x, edge(x) - 0.004))
    pts = [(x * W + sc.rng.uniform(-5, 5), y * H + sc.rng.uniform(-3, 3)) for x, y in outline]
    d = smooth_path(pts, True, 0.7)
    sc.obstacles.append(("basking slab", pts + [(x, y + 22) for x, y in pts]))
    g = sc.svg.radial([(0, "#c2bda6"), (0.6, "#9a9682"), (1, "#6f6d5e")], 0.35, 0.3, 0.8)
    side = smooth_path([(x, y + 22) for x, y in pts], True, 0.7)
    sc.svg.add('<path d="%s" fill="#10201a" fill-opacity="0.4" transform="translate(12 16)" filter="%s"/>' % (side, sc.svg.blur(12)))
    sc.svg.add('<path d="%s" fill="#5d5b4e" stroke="#3f3e36" stroke-width="2"/>' % side)
    sc.land(d, "#9a9682", "rock")
    sc.svg.add('<path d="%s" fill="%s" fill-opacity="0.6" stroke="#4f4e44" stroke-width="2.5" stroke-opacity="0.7"/>' % (d, g))
    clip = sc.svg.clip(d)
    marks = []
    for k in range(7):
        x0, y0 = sc.rng.uniform(bx - 0.08, bx + 0.06) * W, sc.rng.uniform(top + 0.02, by + 0.06) * H
        crack = [(x0, y0)]
        for j in range(4):
            crack.append((crack[-1][0] + sc.rng.uniform(10, 40), crack[-1][1] + sc.rng.uniform(-14, 14)))
        marks.append('<path d="%s" fill="none" stroke="#4f4d42" stroke-width="2" stroke-opacity="0.5"/>' % smooth_path(crack, False))
    for k in range(30):
        x0, y0 = sc.rng.uniform(bx - 0.095, bx + 0.095) * W, sc.rng.uniform(top, by + 0.1) * H
        marks.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.55"/>'
                     % (fmt(x0), fmt(y0), fmt(sc.rng.uniform(3, 9)), sc.rng.choice(["#c9c59a", "#a8b07a", "#d8d2b0"])))
    sc.svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(marks)))
    on_slab = lambda x, y: bx - 0.11 < x < bx + 0.11 and top - 0.03 < y < edge(x) + 0.03
    sc.stones_along(shore, 60, STONES, (10, 34), (-40, 4), avoid=on_slab)
    on_land = lambda x, y: y < edge(x) - 0.06 and not on_slab(x, y)
    sc.sun_dapples(on_land, 40)
    sc.grass_field(on_land, 700, GRASS)
    sc.flowers(on_land, 60)
    for x, y, r in ((0.05, 0.14, 120), (0.3, 0.06, 150), (0.93, 0.1, 130), (0.72, 0.02, 110), (0.06, 0.46, 90), (0.97, 0.4, 80)):
        sc.crown(x * W, y * H, r, rng.choice(["#4d7a3d", "#56833f", "#44703a"]))
    sc.fern(W * 0.88, H * 0.3, 0.9)
    sc.fern(W * 0.07, H * 0.5, 1.0)
    for x in (0.45, 0.52, 0.58):
        sc.reeds(W * x, H * 0.28, 0.6, 6, 180)
    for k in range(6):
        sc.lotus_pad(W * rng.uniform(0.55, 0.82), H * rng.uniform(0.62, 0.9), rng.uniform(40, 60), "#5a8f48")
    sc.light()
    return sc.text()


def mud():
    sc = Scene("mud", {})
    sc.water("#8d8a62", "#5d5a3a", "mud", 0.62)
    rng = sc.rng
    shore = sc.far_bank(far_line(0.36, 0.025), "#7b6a46", "mud", 14)
    # cracked mud on the flats
    for k in range(90):
        x, y = rng.uniform(0, W), rng.uniform(0, H * 0.3)
        s = persp(y)
        pts = [(x, y)]
        for j in range(3):
            pts.append((pts[-1][0] + rng.uniform(-30, 30) * s, pts[-1][1] + rng.uniform(-12, 12) * s))
        sc.svg.add('<path d="%s" fill="none" stroke="#4e4027" stroke-width="%s" stroke-opacity="0.5"/>' % (smooth_path(pts, False), fmt(2 * s)))
    for k in range(9):
        x, y = rng.uniform(0, W), rng.uniform(H * 0.04, H * 0.27)
        p = blob(rng, x, y, rng.uniform(40, 110) * persp(y), rng.uniform(12, 30) * persp(y), 0.25, 14)
        sc.svg.add('<path d="%s" fill="#8f9478" stroke="#4a3d26" stroke-width="3" stroke-opacity="0.5"/>' % smooth_path(p))
        sc.svg.add('<path d="%s" fill="#e9efd8" fill-opacity="0.3" transform="translate(-4 -3) scale(1)" filter="%s"/>' % (smooth_path(p), sc.svg.blur(6)))
    sc.grass_field(lambda x, y: y < 0.3, 260, DRYGRASS, 30)
    for k in range(7):
        sc.reeds(W * rng.uniform(0.05, 0.95), H * rng.uniform(0.25, 0.33), 0.6, 8, 220, "#8a8a4c")
    sc.log(W * 0.83, H * 1.04, W * 1.03, H * 0.6, 46, "#5e4a32")
    sc.stones_along(shore, 10, ["#7a6d52", "#8e8065"], (14, 30))
    # half-sunk leaves and a drowned branch in the turbid shallows
    for k in range(30):
        y = rng.uniform(H * 0.45, H)
        sc.svg.add(sc.leaf_shape(rng.uniform(0, W), y, rng.uniform(16, 26) * persp(y), rng.uniform(0, 360),
                                 rng.choice(["#6d5a32", "#7f6a3a", "#5b4a2a"]), 0.55))
    sc.svg.add(sc.twig(W * 0.08, H * 0.86, 360, -0.25, "#4a3a24"))
    sc.light(0.2, 0.42)
    return sc.text()


def stream():
    sc = Scene("stream", {})
    sc.water("#8fbcae", "#4f8f83", "pebbles", 0.3)
    rng = sc.rng
    shore = sc.far_bank(far_line(0.36, 0.02, -0.03), "#6f8a4f", "moss", 12)
    sc.stones_along(shore, 46, STONES + ["#9d9f8e"], (20, 60), (-40, 20))
    sc.grass_field(lambda x, y: y < 0.3, 160, GRASS)
    for x in (0.08, 0.3, 0.62, 0.86):
        sc.fern(W * x, H * rng.uniform(0.2, 0.3), 0.9)
    for x, y, r in ((0.15, 0.04, 150), (0.5, 0.0, 170), (0.85, 0.05, 160)):
        sc.crown(x * W, y * H, r, rng.choice(["#3f6e3a", "#4a7a3c"]))
    sc.flow_streaks(H * 0.45, H, 60, 0.35)
    # boulders breaking the surface, only where the turtle does not swim: it would swim over them
    for x, y, r in sc.clear_spots(6, (0, W), (H * 0.55, H), (30, 50)):
        sc.stone(x, y, r, rng.choice(STONES), moss=True)
        sc.svg.add('<path d="M%s %s q%s %s %s 0" fill="none" stroke="#f6fbe9" stroke-width="3" stroke-opacity="0.45"/>'
                   % (fmt(x - 50), fmt(y + 10), fmt(60), fmt(12), fmt(120)))
    sc.light(0.25, 0.34)
    return sc.text()


def wetland():
    sc = Scene("wetland", {})
    sc.water("#8aa98a", "#4a7460", "silt", 0.5)
    rng = sc.rng
    sc.far_bank(far_line(0.37, 0.02), "#6c8448", "grass", 10)
    sc.grass_field(lambda x, y: y < 0.32, 200, GRASS)
    for k in range(26):
        sc.reeds(W * (k / 25.0) + rng.uniform(-30, 30), H * rng.uniform(0.24, 0.36), 0.75, 9, 260)
    for x, y in ((0.04, 0.8), (0.96, 0.72), (0.02, 0.55), (0.98, 0.95)):
        sc.reeds(W * x, H * y, 1.1, 12, 300)
    for k in range(5):
        sc.duckweed(W * rng.uniform(0.1, 0.9), H * rng.uniform(0.5, 0.95), rng.uniform(60, 120), 70)
    for k in range(5):
        sc.lotus_pad(W * rng.uniform(0.15, 0.85), H * rng.uniform(0.55, 0.92), rng.uniform(30, 44), "#6b9a4c")
    sc.light()
    return sc.text()


def tropical():
    sc = Scene("tropical", {})
    sc.water("#8a7c52", "#4b3b22", "leaves", 0.45)
    rng = sc.rng
    sc.far_bank(far_line(0.37, 0.03), "#4f4a2c", "moss", 14)
    for k in range(260):
        y = rng.uniform(0, H * 0.36)
        sc.svg.add(sc.leaf_shape(rng.uniform(0, W), y, rng.uniform(14, 26) * persp(y), rng.uniform(0, 360),
                                 rng.choice(["#8a5e30", "#a0713a", "#6f4a26", "#7d6a34"]), 0.9))
    sc.sun_dapples(lambda x, y: y < 0.34, 26)
    plants = sorted((rng.uniform(0.12, 0.37), rng.uniform(-0.02, 1.02)) for _ in range(22))
    for py, px in plants:
        if rng.random() < 0.3:
            sc.fern(W * px, H * py, rng.uniform(0.8, 1.2), "#4f7a3a")
        else:
            sc.broadleaf(W * px, H * py, rng.uniform(0.7, 1.5) * persp(H * py), rng.choice(["#3f6e3a", "#2f5e34", "#4f8040", "#5a8a44"]),
                         rng.randint(4, 8))
    sc.root_tangle(W * 0.2, H * 0.34, 1.0)
    sc.root_tangle(W * 0.72, H * 0.35, 1.1)
    for x, y, r in ((0.1, 0.02, 190), (0.45, -0.04, 220), (0.8, 0.0, 200)):
        sc.crown(x * W, y * H, r, rng.choice(["#2f5a30", "#386536"]))
    for k in range(40):
        y = rng.uniform(H * 0.45, H)
        sc.svg.add(sc.leaf_shape(rng.uniform(0, W), y, rng.uniform(18, 30) * persp(y), rng.uniform(0, 360),
                                 rng.choice(["#9c6b34", "#b07a3a", "#7a4f28"]), 0.9))
    sc.light(0.18, 0.44)
    return sc.text()


def estuary():
    sc = Scene("estuary", {})
    sc.water("#a3b2a0", "#5f7f78", "sand", 0.45)
    rng = sc.rng
    sc.far_bank(far_line(0.36, 0.02, 0.02), "#8f8a66", "mud", 14)
    sc.grass_field(lambda x, y: y < 0.33, 260, ["#8fa05a", "#a4ad6a", "#9aa662"], 26)
    # mangrove stilt roots and their crowns along the far bank
    trees = sorted((rng.uniform(0.08, 0.3), rng.uniform(-0.05, 1.05)) for _ in range(11))
    for ty, tx in trees:
        x, y = tx * W, ty * H
        sc.root_tangle(x, y + 90 * persp(y), 0.75 * persp(y), "#5e4a34")
        sc.crown(x, y, rng.uniform(110, 170) * persp(y), rng.choice(["#4d6e3c", "#56773f", "#5f7d44"]))
    # shells and ripple marks on the sandy floor
    for k in range(40):
        y = rng.uniform(H * 0.45, H)
        s = persp(y)
        x = rng.uniform(0, W)
        sc.svg.add('<path d="M%s %s a%s %s 0 0 1 %s 0 z" fill="#e8dcc0" fill-opacity="0.7" stroke="#a08e6c" stroke-width="1"/>'
                   % (fmt(x), fmt(y), fmt(6 * s), fmt(5 * s), fmt(12 * s)))
    # sand ripples: short wavy crests, pale on the lit side, a dark trough behind
    for k in range(180):
        y = rng.uniform(H * 0.44, H)
        s = persp(y)
        x = rng.uniform(-60, W)
        L = rng.uniform(80, 220) * s
        amp = rng.uniform(3, 7) * s
        d = "M%s %s q%s %s %s 0 t%s 0 t%s 0" % (fmt(x), fmt(y), fmt(L / 6), fmt(-amp), fmt(L / 3), fmt(L / 3), fmt(L / 3))
        sc.svg.add('<path d="%s" fill="none" stroke="#f2ead0" stroke-width="%s" stroke-opacity="0.16"/>' % (d, fmt(2.4 * s)))
        sc.svg.add('<path d="%s" fill="none" stroke="#5a5a44" stroke-width="%s" stroke-opacity="0.08" transform="translate(0 %s)"/>'
                   % (d, fmt(2.4 * s), fmt(4 * s)))
    for cx_, cy_ in ((0.06, 0.7), (0.95, 0.62), (0.08, 0.95), (0.93, 0.92)):
        for k in range(40):
            x = W * cx_ + rng.uniform(-90, 90)
            y = H * cy_ + rng.uniform(-60, 60)
            a = -math.pi / 2 + rng.uniform(-0.6, 0.6)
            L = rng.uniform(40, 90) * persp(y)
            sc.svg.add('<path d="M%s %s q%s %s %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="0.6" stroke-linecap="round"/>'
                       % (fmt(x), fmt(y), fmt(math.cos(a) * L * 0.5 + 8), fmt(math.sin(a) * L * 0.5), fmt(math.cos(a) * L), fmt(math.sin(a) * L),
                          rng.choice(["#5f7f4a", "#6f8f52", "#4f6f44"]), fmt(4 * persp(y))))
    sc.light(0.24, 0.36)
    return sc.text()


def ravine():
    sc = Scene("ravine", {})
    sc.water("#6f988c", "#2f5a52", "rocky", 0.45)
    rng = sc.rng
    sc.far_bank(far_line(0.36, 0.03), "#5e6a55", "rock", 16)
    # boulders piled on the far bank and at both sides
    for k in range(16):
        x, y = rng.uniform(0, W), rng.uniform(H * 0.05, H * 0.34)
        sc.stone(x, y, rng.uniform(50, 110) * persp(y), rng.choice(["#7d8073", "#6c7065", "#8a8a7c"]), moss=True)
    for x, y in ((0.03, 0.6), (0.97, 0.55), (0.02, 0.9), (0.99, 0.85)):
        sc.stone(W * x, H * y, 120, rng.choice(["#6f7267", "#7d8073"]), moss=True)
    # a thin fall of water down the rocks
    sc.waterfall(W * 0.5, H * 0.06, H * 0.4, 120)
    for x in (0.12, 0.34, 0.7, 0.9):
        sc.fern(W * x, H * rng.uniform(0.18, 0.3), 0.8, "#4f7236")
    sc.flow_streaks(H * 0.45, H * 0.8, 30, 0.3)
    sc.light(0.16, 0.48)
    return sc.text()


def deep():
    sc = Scene("deep", {})
    svg, rng = sc.svg, sc.rng
    g = svg.linear([(0, "#2f6f78"), (0.55, "#1d4f5a"), (1, "#123a44")])
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, g))
    # a floor far below, barely seen: soft sand ridges and dark weed shapes
    for k in range(14):
        y = rng.uniform(H * 0.2, H)
        svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#6f8f7a" fill-opacity="0.08" filter="%s"/>'
                % (fmt(rng.uniform(0, W)), fmt(y), fmt(rng.uniform(150, 400)), fmt(rng.uniform(20, 60)), svg.blur(20)))
    for k in range(10):
        x, y = rng.uniform(0, W), rng.uniform(H * 0.6, H * 1.05)
        for j in range(5):
            a = -math.pi / 2 + rng.uniform(-0.5, 0.5)
            L = rng.uniform(80, 200)
            svg.add('<path d="M%s %s q%s %s %s %s" fill="none" stroke="#0e2f33" stroke-width="6" stroke-opacity="0.35" stroke-linecap="round" filter="%s"/>'
                    % (fmt(x), fmt(y), fmt(math.cos(a) * L * 0.5 + 20), fmt(math.sin(a) * L * 0.5), fmt(math.cos(a) * L), fmt(math.sin(a) * L), svg.blur(3)))
    # light shafts from the surface and drifting motes
    for k in range(7):
        x = rng.uniform(-200, W)
        sh = svg.linear([(0, "#dff5ea", 0.18), (1, "#dff5ea", 0.0)])
        svg.add('<path d="M%s -20 L%s -20 L%s %s L%s %sZ" fill="%s" filter="%s"/>'
                % (fmt(x), fmt(x + 90), fmt(x + 360), fmt(H), fmt(x + 200), fmt(H), sh, svg.blur(18)))
    caus = svg.filter(
        '<feTurbulence type="turbulence" baseFrequency="0.006 0.012" numOctaves="2" seed="%d" result="t"/>'
        '<feColorMatrix in="t" type="matrix" values="0 0 0 0 0.85  0 0 0 0 1  0 0 0 0 0.95  -2.4 0 0 0 0.36"/>'
        % rng.randint(1, 999), "0", "0", "1", "1")
    svg.add('<rect width="%d" height="%d" filter="%s" opacity="0.35"/>' % (W, H, caus))
    for k in range(160):
        y = rng.uniform(0, H)
        svg.add('<circle cx="%s" cy="%s" r="%s" fill="#e8fff4" fill-opacity="%s"/>'
                % (fmt(rng.uniform(0, W)), fmt(y), fmt(rng.uniform(0.8, 2.4) * persp(y)), fmt(rng.uniform(0.1, 0.35))))
    sc.light(0.12, 0.5)
    return sc.text()


# ----------------------------------------------------------------------------------------------
# The reserve's regions
# ----------------------------------------------------------------------------------------------

def wild():
    """Reed marsh with fallen logs: water only between y 0.41 and 0.76, banks on both sides."""
    sc = Scene("wild", {})
    sc.water("#86a68c", "#4b7463", "silt", 0.5)
    rng = sc.rng
    far = sc.far_bank(far_line(0.385, 0.012), "#748a4c", "grass", 9)
    near = sc.near_bank(far_line(0.79, 0.012), "#7f8f4e", "grass", 9)
    sc.grass_field(lambda x, y: y < 0.34 or y > 0.83, 420, GRASS + DRYGRASS[:2])
    for k in range(20):
        sc.reeds(W * (k / 19.0) + rng.uniform(-40, 40), H * rng.uniform(0.27, 0.37), 0.7, 8, 240)
    for k in range(7):
        sc.reeds(W * rng.uniform(0, 1), H * rng.uniform(0.86, 1.0), 1.15, 7, 260)
    sc.stones_along(far, 10, STONES, (16, 32))
    sc.stones_along(near, 12, STONES, (20, 40), (0, 30))
    sc.log(W * 0.62, H * 0.32, W * 0.9, H * 0.37, 30)
    sc.log(W * 0.02, H * 0.87, W * 0.24, H * 0.815, 38)
    for k in range(3):
        sc.duckweed(W * rng.uniform(0.1, 0.9), H * rng.uniform(0.48, 0.7), rng.uniform(50, 90), 40)
    # a worn footpath along the near bank, where the explorer walks
    path = [(-40, H * 0.9), (W * 0.3, H * 0.86), (W * 0.6, H * 0.9), (W + 40, H * 0.86)]
    sc.svg.add('<path d="%s" fill="none" stroke="#b5a676" stroke-width="46" stroke-opacity="0.55" stroke-linecap="round" filter="%s"/>'
               % (smooth_path(path, False), sc.svg.blur(6)))
    sc.light()
    return sc.text()


def lotus():
    sc = Scene("lotus", {})
    sc.water("#86ab95", "#3f7261", "silt", 0.5)
    rng = sc.rng
    sc.far_bank(far_line(0.37, 0.02), "#6f8a4c", "grass", 10)
    sc.grass_field(lambda x, y: y < 0.32, 200, GRASS)
    for k in range(8):
        sc.crown(W * (0.05 + 0.13 * k), H * rng.uniform(0.0, 0.12), rng.uniform(110, 160), rng.choice(["#4d7a3d", "#44703a"]))
    # lotus beds to the sides and the far edge, open water where the turtle swims
    pads = []
    for k in range(46):
        side = rng.random()
        if side < 0.35:
            x, y = rng.uniform(0, W * 0.3), rng.uniform(H * 0.45, H)
        elif side < 0.7:
            x, y = rng.uniform(W * 0.72, W), rng.uniform(H * 0.45, H)
        else:
            x, y = rng.uniform(0, W), rng.uniform(H * 0.42, H * 0.55)
        pads.append((y, x))
    for y, x in sorted(pads):
        sc.lotus_pad(x, y, rng.uniform(40, 64) * persp(y), rng.choice(["#4f8a45", "#5c9a4c", "#467d40"]))
    for k in range(7):
        y, x = rng.choice(pads)
        sc.lotus_flower(x + 10, y - 12, persp(y) * 0.9)
    sc.light(0.26, 0.34)
    return sc.text()


def stream_wild():
    sc = Scene("stream_wild", {})
    sc.water("#94c0b0", "#4a8a7e", "pebbles", 0.28)
    rng = sc.rng
    shore = sc.far_bank(far_line(0.37, 0.025, 0.02), "#62804a", "moss", 14)
    for k in range(9):
        sc.crown(W * (0.02 + 0.12 * k), H * rng.uniform(0.0, 0.18), rng.uniform(140, 200), rng.choice(["#3d6a38", "#46743c", "#355f33"]))
    sc.stones_along(shore, 50, STONES, (20, 56), (-40, 30))
    for x in (0.2, 0.5, 0.78):
        sc.fern(W * x, H * 0.3, 0.8)
    sc.flow_streaks(H * 0.45, H, 70, 0.38)
    for x, y, r in sc.clear_spots(8, (0, W), (H * 0.5, H), (26, 46)):
        sc.stone(x, y, r, rng.choice(STONES), moss=rng.random() < 0.5)
    sc.light(0.28, 0.34)
    return sc.text()


def estuary_wild():
    sc = Scene("estuary_wild", {})
    sc.water("#9fb3a4", "#5a7d76", "sand", 0.45)
    rng = sc.rng
    # tidal creeks winding through the flats to the open water
    creeks = []
    for x0 in (0.22, 0.68):
        amp, ph, turns = rng.uniform(60, 120), rng.uniform(0, math.tau), rng.uniform(1.2, 2.0)
        pts = [(W * x0 + amp * math.sin(ph + t * turns * math.pi) * (0.4 + t), H * 0.45 - t * H * 0.52) for t in [i / 12 for i in range(13)]]
        creeks.append((pts, rng.uniform(56, 76)))
    sc.far_bank(far_line(0.37, 0.015), "#8f9066", "mud", 12, creeks)

    def away_from_creeks(x, y):
        for pts, width in creeks:
            if min(math.hypot(x * W - px, y * H - py) for px, py in pts) < width * 1.1:
                return False
        return y < 0.33
    sc.grass_field(away_from_creeks, 420, ["#9aa662", "#8d9a58", "#b2ae70", "#7f8e50"], 26)
    for k in range(50):
        y = rng.uniform(H * 0.45, H)
        s = persp(y)
        sc.svg.add('<path d="M%s %s a%s %s 0 0 1 %s 0 z" fill="#ece2c8" fill-opacity="0.7" stroke="#a08e6c" stroke-width="1"/>'
                   % (fmt(rng.uniform(0, W)), fmt(y), fmt(6 * s), fmt(5 * s), fmt(12 * s)))
    sc.light(0.26, 0.36)
    return sc.text()


def ravine_wild():
    sc = Scene("ravine_wild", {})
    sc.water("#6e9a8e", "#2c5a52", "rocky", 0.42)
    rng = sc.rng
    sc.far_bank(far_line(0.37, 0.03), "#56664e", "rock", 16)
    # bamboo culms seen from above: pale rings among dark green leaf sprays
    for k in range(40):
        x, y = rng.uniform(0, W), rng.uniform(-20, H * 0.3)
        s = persp(y)
        sc.svg.add('<circle cx="%s" cy="%s" r="%s" fill="#8faa5a" stroke="#5f7a3a" stroke-width="3"/>' % (fmt(x), fmt(y), fmt(10 * s)))
        for j in range(6):
            a = rng.uniform(0, math.tau)
            L = rng.uniform(40, 80) * s
            sc.svg.add('<path d="M%s %s q%s %s %s %s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                       % (fmt(x), fmt(y), fmt(math.cos(a) * L * 0.5), fmt(math.sin(a) * L * 0.5 - 8), fmt(math.cos(a) * L),
                          fmt(math.sin(a) * L), rng.choice(["#4f7a3a", "#5e8a42", "#3f6a34"]), fmt(7 * s)))
    for k in range(10):
        x, y = rng.uniform(0, W), rng.uniform(H * 0.22, H * 0.36)
        sc.stone(x, y, rng.uniform(50, 90) * persp(y), rng.choice(["#7d8073", "#6c7065"]), moss=True)
    sc.waterfall(W * 0.34, H * 0.08, H * 0.41, 130)
    sc.flow_streaks(H * 0.45, H * 0.85, 40, 0.32)
    sc.light(0.16, 0.46)
    return sc.text()


def river_wild():
    sc = Scene("river_wild", {})
    sc.water("#7d9f96", "#2f5f5e", "silt", 0.6)
    rng = sc.rng
    shore = sc.far_bank(far_line(0.36, 0.04, -0.04), "#7a8450", "sand", 14)
    sc.grass_field(lambda x, y: y < 0.3, 220, GRASS + DRYGRASS)
    for k in range(6):
        sc.crown(W * rng.uniform(0, 1), H * rng.uniform(-0.02, 0.14), rng.uniform(150, 210), rng.choice(["#4d7a3d", "#5a7f40"]))
    for k in range(8):
        sc.reeds(W * rng.uniform(0, 1), H * rng.uniform(0.28, 0.34), 0.7, 7, 220)
    # the slow swirl of the deep pool in the bend
    for k in range(9):
        r = 120 + 60 * k
        sc.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="#e8f4e6" stroke-width="2" stroke-opacity="%s" stroke-dasharray="%s %s" filter="%s"/>'
                   % (fmt(W * 0.62), fmt(H * 0.7), fmt(r * 1.5), fmt(r * 0.45), fmt(0.18 - 0.012 * k), fmt(r * 0.8), fmt(r * 0.5), sc.svg.blur(1.5)))
    dark = sc.svg.radial([(0, "#173f42", 0.45), (1, "#173f42", 0.0)])
    sc.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>' % (fmt(W * 0.62), fmt(H * 0.72), fmt(W * 0.35), fmt(H * 0.24), dark))
    sc.stones_along(shore, 12, STONES, (16, 34))
    sc.log(W * 0.86, H * 1.05, W * 1.04, H * 0.52, 54, "#5f4a33")
    sc.duckweed(W * 0.08, H * 0.9, 110, 60)
    sc.light(0.24, 0.4)
    return sc.text()


def login():
    """The login backdrop: dawn over a lotus pond, quiet on the left where the title stands."""
    sc = Scene("login", {})
    svg, rng = sc.svg, sc.rng
    sc.water("#a9c2b0", "#4d7e6c", "silt", 0.55)
    sc.far_bank(far_line(0.26, 0.02, -0.04), "#7d9256", "grass", 10)
    for k in range(10):
        sc.crown(W * (k / 9.0) + rng.uniform(-40, 40), H * rng.uniform(-0.04, 0.1), rng.uniform(120, 180), rng.choice(["#56833f", "#4d7a3d", "#628c48"]))
    sc.grass_field(lambda x, y: y < 0.22, 160, GRASS)
    for k in range(12):
        sc.reeds(W * rng.uniform(0.45, 1.0), H * rng.uniform(0.18, 0.27), 0.6, 7, 200)
    pads = sorted((rng.uniform(H * 0.35, H * 1.02), rng.uniform(W * 0.5, W * 1.02)) for _ in range(34))
    for y, x in pads:
        sc.lotus_pad(x, y, rng.uniform(46, 70) * persp(y), rng.choice(["#4f8a45", "#5c9a4c", "#467d40"]))
    for k in range(6):
        y, x = pads[rng.randrange(len(pads))]
        sc.lotus_flower(x + 8, y - 10, persp(y))
    # morning haze over the water
    haze = svg.linear([(0, "#fbf6e4", 0.55), (0.5, "#fbf6e4", 0.12), (1, "#fbf6e4", 0.0)])
    svg.add('<rect width="%d" height="%d" fill="%s"/>' % (W, H, haze))
    sc.light(0.3, 0.3)
    return sc.text()


PAINTERS = {
    "room": room, "mud": mud, "stream": stream, "wetland": wetland, "tropical": tropical, "estuary": estuary,
    "ravine": ravine, "deep": deep, "wild": wild, "lotus": lotus, "stream_wild": stream_wild,
    "estuary_wild": estuary_wild, "ravine_wild": ravine_wild, "river_wild": river_wild, "login": login,
}


def main():
    """Checks backgrounds against a scene shapes file without rasterising them:
    scenes.py --shapes FILE [NAME ...] (every painter when no name is given)."""
    import argparse
    ap = argparse.ArgumentParser(description=main.__doc__.splitlines()[0])
    ap.add_argument("--shapes", default=SHAPES_PATH)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    load_shapes(args.shapes)
    for name in args.names or list(PAINTERS):
        if name not in PAINTERS:
            raise SystemExit("assets: no painter for background art %r" % name)
        PAINTERS[name]()
    print("assets: %d backgrounds agree with %s" % (len(args.names or PAINTERS), args.shapes))


if __name__ == "__main__":
    import sys
    sys.dont_write_bytecode = True
    main()
