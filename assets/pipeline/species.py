"""The species painter: one parametric turtle, drawn three-quarters from above and facing right.

Every species shares one fixed layout (shell centre, limb and head pivots), so the swimmer shader can
move the limbs of any species with the same constants; what differs per species is the look: shell
outline, dome, keels, scute pattern, colours, head shape and markings. The look of a species is chosen
from its scientific name (LOOKS below), then its genus, so a renamed or added species still gets a
fitting picture.

Besides the picture the painter writes a part mask of the same size (see assets/README.md): red
names the part (0 shell and body, 1 head and neck, 2..5 the limbs, 6 the tail), green grows from 0 at
the part's pivot to 255 at its tip, so a shader can swing a limb about its root and bend its tip most.
"""

import math

from svgkit import Svg, fmt, mix, rng_for, shade, smooth_path

W, H = 768, 576
CX, CY = 350.0, 268.0
A = 196.0  # half-length of the carapace in picture pixels: the same for every species
ELEV = math.radians(50)  # how steeply the camera looks down
ST, CT = math.sin(ELEV), math.cos(ELEV)
LIGHT = (-0.42, -0.38, 0.82)  # from the upper left and a little behind, as in the backgrounds

# Pivots in picture pixels and the direction each part points in (degrees, y down). These are the
# numbers the swimmer shader uses; README documents them.
PARTS = {
    "head": {"code": 1, "pivot": (CX + 0.80 * A, CY + 6), "angle": 3},
    "front_near": {"code": 2, "pivot": (CX + 0.47 * A, CY + 70), "angle": 52},
    "front_far": {"code": 3, "pivot": (CX + 0.47 * A, CY - 60), "angle": -50},
    "hind_near": {"code": 4, "pivot": (CX - 0.55 * A, CY + 66), "angle": 128},
    "hind_far": {"code": 5, "pivot": (CX - 0.55 * A, CY - 56), "angle": -132},
    "tail": {"code": 6, "pivot": (CX - 0.86 * A, CY + 10), "angle": 172},
}
PART_STEP = 40  # red channel value = code × PART_STEP
# The rigid shell as a reader of the layout takes it: the ellipse within which a picture without a
# mask counts as shell and body, and around whose rim the swimmer shader keeps the soft shadow in
# place while the limbs move. It sits a little below CY, where the carapace's rim is widest.
SHELL_OUTLINE = {"centre": (CX, CY + 9.0), "radii": (A, 118.0)}
# How far (pixels from the pivot) a part's mask weight takes to reach full strength when the layout
# is read without a mask, per code 1..6: the head reaches further than the limbs and the tail.
DEFAULT_REACH = {"head": 190.0, "front_near": 150.0, "front_far": 150.0, "hind_near": 150.0, "hind_far": 150.0,
                 "tail": 150.0}

_norm = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _norm for c in LIGHT)
VIEW = (0.0, CT, ST)


# ----------------------------------------------------------------------------------------------
# Looks. Colours are the species' own in soft daylight; the painter shades them.
#   shell: carapace base colour; shell2: its second colour (pattern, light areas)
#   seam: colour of the scute seams; plastron, plastron2: underside and its blotches
#   skin, skin2: upper skin and the paler under skin (throat, jaw); stripe: head/limb markings
#   width: carapace width / length; dome: height / width; square: outline squareness (2 = oval)
#   egg: how much narrower the front is; keels: 0, 1 or 3 (3 = tricarinate); keel: keel height
#   pattern: carapace pattern; head: head style; headsize, neck: head and neck length factors
#   limbs: "webbed", "stubby", "flipper"; tail: tail length factor; serrate: rear margin teeth
#   soft: leathery shell without scutes
# ----------------------------------------------------------------------------------------------

BASE = dict(shell="#5d5133", shell2="#8a7a4e", seam="#2a2416", plastron="#d9c27a", plastron2="#4a3a22",
            skin="#5f6448", skin2="#b9b37a", stripe="#d8cf7a", width=0.74, dome=0.36, square=2.0, egg=0.05,
            keels=0, keel=0.0, pattern="plain", head="plain", headsize=1.0, neck=1.0, limbs="webbed",
            tail=1.0, serrate=0.0, soft=False, claws="#2b2a20", eye="#c9a64a", rings=0.0)

LOOKS = {
    "Mauremys reevesii": dict(shell="#4e4129", shell2="#6f5d38", seam="#241c10", plastron="#d6bf6e",
                              plastron2="#3b2a16", skin="#585a45", skin2="#a9a678", stripe="#c8cf74",
                              width=0.72, dome=0.34, keels=3, keel=0.07, pattern="plain", rings=0.35,
                              head="reevesii"),
    "Mauremys mutica": dict(shell="#6a5a35", shell2="#8d7a49", seam="#2c2414", plastron="#e4cf7c",
                            plastron2="#4f3b1c", skin="#6f6c45", skin2="#e8d35e", stripe="#f0da5a",
                            width=0.75, dome=0.31, keels=1, keel=0.05, pattern="plain", rings=0.25,
                            head="mutica"),
    "Trachemys scripta": dict(shell="#4f5a2c", shell2="#d7c95a", seam="#1f2712", plastron="#e6d374",
                              plastron2="#3f4020", skin="#4d5f2e", skin2="#d9d171", stripe="#e3d96a",
                              width=0.73, dome=0.30, keels=1, keel=0.02, pattern="slider", head="slider"),
    "Sternotherus odoratus": dict(shell="#3b3326", shell2="#564a34", seam="#17130c", plastron="#c9b27a",
                                  plastron2="#6d5a3a", skin="#3d3e35", skin2="#8d8a70", stripe="#e6df9a",
                                  width=0.64, dome=0.58, square=2.0, egg=0.10, keels=1, keel=0.04,
                                  pattern="speckle", head="musk", headsize=1.05, limbs="stubby", tail=0.7),
    "Pelodiscus sinensis": dict(shell="#6e7148", shell2="#8a8c5c", seam="#3b3c22", plastron="#e9d8c6",
                                plastron2="#cdb7a4", skin="#6d7048", skin2="#d7cfb0", stripe="#2f3220",
                                width=0.86, dome=0.14, square=2.0, egg=-0.04, soft=True,
                                pattern="softdots", head="softshell", headsize=0.95, neck=1.35, tail=0.5),
    "Kinosternon subrubrum": dict(shell="#5a4a2e", shell2="#735f3a", seam="#21190d", plastron="#c8a95f",
                                  plastron2="#6d5630", skin="#4e4738", skin2="#a69670", stripe="#cdb76a",
                                  width=0.66, dome=0.52, egg=0.04, keels=0, pattern="plain", rings=0.3,
                                  head="mud", limbs="stubby", tail=0.6),
    "Graptemys pseudogeographica": dict(shell="#5b5634", shell2="#c9b65d", seam="#27230f",
                                        plastron="#e2d38c", plastron2="#8a7a48", skin="#4f5230",
                                        skin2="#d7cd7a", stripe="#e8d86a", width=0.72, dome=0.33,
                                        keels=1, keel=0.11, pattern="map", head="map", serrate=0.045),
    "Chrysemys picta": dict(shell="#2f3324", shell2="#c8ba6a", seam="#d1c27a", plastron="#e8b04e",
                            plastron2="#8e3f24", skin="#25291c", skin2="#e6c95a", stripe="#e8d35e",
                            width=0.76, dome=0.26, keels=0, pattern="painted", head="painted"),
    "Emydura subglobosa": dict(shell="#4c4a3e", shell2="#6a6656", seam="#22211b", plastron="#e07a6a",
                               plastron2="#c9523f", skin="#4c4f48", skin2="#e9c56a", stripe="#efd66e",
                               width=0.76, dome=0.28, square=2.1, pattern="plain", rings=0.2,
                               head="emydura", neck=1.25),
    "Malaclemys terrapin": dict(shell="#5f5a50", shell2="#8b8574", seam="#26231d", plastron="#d7c99a",
                                plastron2="#8d7d5a", skin="#a9aca6", skin2="#dedbd0", stripe="#2c2c2a",
                                width=0.74, dome=0.32, keels=1, keel=0.05, pattern="rings", rings=1.0,
                                head="diamond"),
    "Cuora flavomarginata": dict(shell="#5a3a22", shell2="#e1c163", seam="#22150b", plastron="#2a2019",
                                 plastron2="#d8b65a", skin="#5c5a3c", skin2="#d8c56a", stripe="#f2d45a",
                                 width=0.72, dome=0.62, egg=0.0, keels=1, keel=0.03, pattern="keelstripe",
                                 rings=0.45, head="boxyellow", limbs="stubby"),
    "Sacalia bealei": dict(shell="#6b5433", shell2="#8a6e43", seam="#2d2112", plastron="#e0c78a",
                           plastron2="#6b4a2a", skin="#6b6248", skin2="#e3b9a0", stripe="#e9d567",
                           width=0.72, dome=0.30, keels=1, keel=0.03, pattern="speckle", head="ocelli",
                           limbs="webbed"),
    "Platysternon megacephalum": dict(shell="#61502f", shell2="#8b7648", seam="#2b2113", plastron="#d8b978",
                                      plastron2="#7e6238", skin="#5b4c33", skin2="#c6ad72", stripe="#d8c27a",
                                      width=0.70, dome=0.17, square=2.3, egg=-0.02, keels=1, keel=0.025,
                                      pattern="radiate", rings=0.6, head="bighead", headsize=1.75,
                                      neck=0.55, tail=2.4, limbs="stubby"),
    "Carettochelys insculpta": dict(shell="#6f7569", shell2="#8f9484", seam="#3c4038", plastron="#efe6cf",
                                    plastron2="#d8ccb0", skin="#7c7f74", skin2="#e6e0cf", stripe="#3c3e36",
                                    width=0.80, dome=0.30, egg=0.02, soft=True, pattern="pitted",
                                    head="pignose", limbs="flipper", tail=0.6, serrate=0.03),
    "Chelus fimbriata": dict(shell="#5a4630", shell2="#7c6544", seam="#281d11", plastron="#c9a970",
                             plastron2="#7a6040", skin="#6c5a40", skin2="#b7955f", stripe="#4a3a26",
                             width=0.80, dome=0.22, square=2.5, egg=-0.03, keels=3, keel=0.13,
                             pattern="rough", rings=0.8, head="matamata", headsize=1.5, neck=1.9,
                             limbs="stubby", serrate=0.05),
    "Mauremys sinensis": dict(shell="#3d3828", shell2="#5b5438", seam="#17150d", plastron="#ddc982",
                              plastron2="#3e2e19", skin="#3e4a34", skin2="#c6d07a", stripe="#c9d978",
                              width=0.73, dome=0.32, keels=3, keel=0.05, pattern="plain", rings=0.3,
                              head="stripeneck"),
    "Macrochelys temminckii": dict(shell="#4a4233", shell2="#665b45", seam="#1d1912", plastron="#b9a57c",
                                   plastron2="#7a6a4c", skin="#554c3c", skin2="#948668", stripe="#3a3228",
                                   width=0.78, dome=0.30, square=2.4, egg=-0.02, keels=3, keel=0.17,
                                   pattern="spiky", rings=0.7, head="snapper", headsize=1.55, neck=0.8,
                                   tail=2.0, limbs="stubby", serrate=0.06, claws="#3a3024"),
    "Clemmys guttata": dict(shell="#1e211c", shell2="#f1d352", seam="#0c0e0b", plastron="#e3b04a",
                            plastron2="#24201a", skin="#25261f", skin2="#e7a24e", stripe="#f2d452",
                            width=0.72, dome=0.28, keels=0, pattern="spots", head="spotted"),
    "Rafetus swinhoei": dict(shell="#6b6a4b", shell2="#b9ae7a", seam="#3b3a26", plastron="#ece1cf",
                             plastron2="#d2c4ad", skin="#676544", skin2="#d8cda8", stripe="#c8bb86",
                             width=0.84, dome=0.12, egg=-0.03, soft=True, pattern="softpale",
                             head="rafetus", headsize=1.15, neck=1.3, tail=0.5),
    "Cuora aurocapitata": dict(shell="#6b4322", shell2="#a06a34", seam="#2a170a", plastron="#221a14",
                               plastron2="#e4c260", skin="#5d5436", skin2="#efd36a", stripe="#f0cf52",
                               width=0.72, dome=0.50, keels=1, keel=0.03, pattern="plain", rings=0.4,
                               head="goldhead", limbs="stubby"),
}

GENUS = {
    "Mauremys": "Mauremys reevesii", "Trachemys": "Trachemys scripta", "Sternotherus": "Sternotherus odoratus",
    "Pelodiscus": "Pelodiscus sinensis", "Kinosternon": "Kinosternon subrubrum",
    "Graptemys": "Graptemys pseudogeographica", "Chrysemys": "Chrysemys picta",
    "Emydura": "Emydura subglobosa", "Malaclemys": "Malaclemys terrapin", "Cuora": "Cuora flavomarginata",
    "Sacalia": "Sacalia bealei", "Platysternon": "Platysternon megacephalum",
    "Carettochelys": "Carettochelys insculpta", "Chelus": "Chelus fimbriata",
    "Macrochelys": "Macrochelys temminckii", "Chelydra": "Macrochelys temminckii",
    "Clemmys": "Clemmys guttata", "Rafetus": "Rafetus swinhoei", "Pelochelys": "Rafetus swinhoei",
    "Amyda": "Pelodiscus sinensis", "Apalone": "Pelodiscus sinensis", "Pseudemys": "Trachemys scripta",
}


def look_for(scientific_name):
    """The look for a scientific name: exact species, then the first two words, then the genus."""
    name = " ".join(scientific_name.split())
    if name in LOOKS:
        key = name
    elif " ".join(name.split()[:2]) in LOOKS:
        key = " ".join(name.split()[:2])
    elif name.split()[0] in GENUS:
        key = GENUS[name.split()[0]]
    else:
        return None
    look = dict(BASE)
    look.update(LOOKS[key])
    return look


# ----------------------------------------------------------------------------------------------
# Geometry of the shell: (u, v) in the unit disc, u forward, v toward the viewer.
# ----------------------------------------------------------------------------------------------

class Shell:
    def __init__(self, look):
        self.look = look
        self.B = A * look["width"]
        self.Hd = self.B * look["dome"]
        self.n = look["square"]
        self.egg = look["egg"]

    def squircle(self, phi):
        c, s = abs(math.cos(phi)), abs(math.sin(phi))
        if self.n == 2.0:
            return 1.0
        return (c ** self.n + s ** self.n) ** (-1.0 / self.n)

    def point3(self, u, v, keels=True):
        rho = math.hypot(u, v)
        phi = math.atan2(v, u)
        k = self.squircle(phi)
        X = A * u * k
        Y = self.B * v * k * (1.0 - self.egg * u * k)
        r = min(1.0, rho)
        Z = self.Hd * (1.0 - r ** 2.3) ** 0.85
        lk = self.look
        if not keels:
            return X, Y, Z
        if lk["keels"] >= 1 and lk["keel"] > 0:
            fade = max(0.0, 1.0 - r ** 3)
            Z += self.B * lk["keel"] * math.exp(-(v / 0.07) ** 2) * fade * (0.75 + 0.25 * math.cos(u * 9.0) ** 2
                                                                            if lk["pattern"] in ("spiky", "map", "rough") else 1.0)
        if lk["keels"] >= 3 and lk["keel"] > 0:
            for side in (-1, 1):
                d = v - side * 0.52 * math.sqrt(max(0.0, 1 - u * u))
                Z += self.B * lk["keel"] * 0.8 * math.exp(-(d / 0.075) ** 2) * max(0.0, 1.0 - r ** 2.5)
        return X, Y, Z

    def project(self, u, v, lift=0.0):
        X, Y, Z = self.point3(u, v)
        return proj(X, Y, Z + lift)

    def normal(self, u, v):
        # the broad dome only: keels are narrower than a scute and would darken whole plates
        e = 0.01
        p0 = self.point3(u, v, False)
        pu = self.point3(u + e, v, False)
        pv = self.point3(u, v + e, False)
        du = [a - b for a, b in zip(pu, p0)]
        dv = [a - b for a, b in zip(pv, p0)]
        n = (du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0])
        ln = math.sqrt(sum(c * c for c in n)) or 1.0
        n = tuple(c / ln for c in n)
        return n if n[2] >= 0 else tuple(-c for c in n)

    def light(self, u, v):
        n = self.normal(u, v)
        diffuse = max(0.0, sum(a * b for a, b in zip(n, LIGHT)))
        return diffuse


def proj(X, Y, Z):
    return (CX + X, CY + Y * ST - Z * CT)


def ring(r, a0, a1, steps=12):
    return [(r * math.cos(a0 + (a1 - a0) * i / steps), r * math.sin(a0 + (a1 - a0) * i / steps))
            for i in range(steps + 1)]


# Scute layout in (u, v): vertebral seams, costal seam starts, marginal seam angles.
RM = 0.80  # inner edge of the marginal ring
VW = 0.25
VSEAMS = [0.46, 0.14, -0.18, -0.49]
CSEAMS = [0.30, -0.02, -0.335]
NUCHAL = 0.11
SUPRA = 0.17
MARGINALS = 11


def vert_edge(u):
    """Half-width of the vertebral column at u: narrow at the seams, widest mid-scute."""
    knots = [(0.80, 0.72), (0.63, 1.12), (0.46, 0.86), (0.30, 1.14), (0.14, 0.86), (-0.02, 1.14),
             (-0.18, 0.86), (-0.335, 1.12), (-0.49, 0.86), (-0.65, 1.08), (-0.80, 0.72)]
    if u >= knots[0][0]:
        return VW * knots[0][1]
    for (u0, f0), (u1, f1) in zip(knots, knots[1:]):
        if u1 <= u <= u0:
            t = (u0 - u) / (u0 - u1)
            return VW * (f0 + (f1 - f0) * t)
    return VW * knots[-1][1]


def vert_end(front=True):
    """Where the vertebral column meets the marginal ring, in u."""
    lo, hi = (0.5, RM) if front else (-RM, -0.5)
    for _ in range(40):
        mid = (lo + hi) / 2
        inside = mid * mid + vert_edge(mid) ** 2 < RM * RM
        if front:
            lo, hi = (mid, hi) if inside else (lo, mid)
        else:
            lo, hi = (lo, mid) if inside else (mid, hi)
    return (lo + hi) / 2


def edge_line(u0, u1, side, steps=8):
    return [(u0 + (u1 - u0) * i / steps, side * vert_edge(u0 + (u1 - u0) * i / steps)) for i in range(steps + 1)]


def costal_seam_end(uc, side):
    """The ring point a costal seam runs to: slightly rearward of its start, as real seams lean."""
    a = math.acos(max(-1.0, min(1.0, (uc - 0.07) / RM)))
    return side * a


def scutes():
    """Every scute as (kind, index, side, polygon in (u, v)), far side first so near ones overlap."""
    out = []
    uf, ur = vert_end(True), vert_end(False)
    for side in (-1, 1):
        starts = [uf] + CSEAMS + [ur]
        for j in range(4):
            ua, ub = starts[j], starts[j + 1]
            poly = edge_line(ua, ub, side)
            a_b = costal_seam_end(ub, side) if j < 3 else side * math.atan2(vert_edge(ur), ur)
            a_a = costal_seam_end(ua, side) if j > 0 else side * math.atan2(vert_edge(uf), uf)
            pb = (RM * math.cos(a_b), RM * math.sin(a_b))
            poly += [(ub + (pb[0] - ub) * t / 4, side * vert_edge(ub) + (pb[1] - side * vert_edge(ub)) * t / 4)
                     for t in range(1, 5)]
            poly += ring(RM, a_b, a_a, 10)[1:]
            pa = (RM * math.cos(a_a), RM * math.sin(a_a))
            poly += [(pa[0] + (ua - pa[0]) * t / 4, pa[1] + (side * vert_edge(ua) - pa[1]) * t / 4)
                     for t in range(1, 4)]
            out.append(("costal", j, side, poly))
    # vertebrals
    bounds = [uf] + VSEAMS + [ur]
    for j in range(5):
        ua, ub = bounds[j], bounds[j + 1]
        left = edge_line(ua, ub, -1)
        right = edge_line(ub, ua, 1)
        if j == 0:
            af = math.atan2(vert_edge(uf), uf)
            poly = left + right + ring(RM, af, -af, 6)[1:-1]
        elif j == 4:
            a0 = math.atan2(-vert_edge(ur), ur)
            a1 = math.atan2(vert_edge(ur), ur) - math.tau
            poly = left + ring(RM, a0, a1, 6)[1:-1] + right
        else:
            poly = left + right
        out.append(("vertebral", j, 0, poly))
    # marginals, nuchal and supracaudals
    for side in (-1, 1):
        angles = [NUCHAL + (math.pi - SUPRA - NUCHAL) * i / MARGINALS for i in range(MARGINALS + 1)]
        for j in range(MARGINALS):
            a0, a1 = side * angles[j], side * angles[j + 1]
            poly = ring(1.0, a0, a1, 6) + ring(RM, a1, a0, 6)
            out.append(("marginal", j, side, poly))
        poly = ring(1.0, side * (math.pi - SUPRA), side * math.pi, 4) + ring(RM, side * math.pi, side * (math.pi - SUPRA), 4)
        out.append(("supra", 0, side, poly))
    out.append(("nuchal", 0, 0, ring(1.0, -NUCHAL, NUCHAL, 4) + ring(RM, NUCHAL, -NUCHAL, 4)))
    out.sort(key=lambda s: (s[2], 0 if s[0] in ("marginal", "supra", "nuchal") else 1))
    return out


def centroid(poly):
    return (sum(p[0] for p in poly) / len(poly), sum(p[1] for p in poly) / len(poly))


def rim_points(shell, steps=120, serrate=0.0):
    pts = []
    for i in range(steps):
        a = math.tau * i / steps
        r = 1.0
        if serrate > 0 and abs(a - math.pi) < 1.3:
            # teeth at the marginal seams of the rear margin
            seg = (abs(a - math.pi) - SUPRA) / ((math.pi - SUPRA - NUCHAL) / MARGINALS)
            r += serrate * max(0.0, math.cos(math.pi * ((seg % 1.0) - 0.5)) ** 8) * (1.0 if abs(a - math.pi) < 1.2 else 0.5)
        pts.append(shell.project(r * math.cos(a), r * math.sin(a)))
    return pts


# ----------------------------------------------------------------------------------------------
# Limbs, head and tail: drawn in picture space around their fixed pivots.
# ----------------------------------------------------------------------------------------------

def frame(part):
    p = PARTS[part]
    a = math.radians(p["angle"])
    d = (math.cos(a), math.sin(a))
    n = (-d[1], d[0])
    px, py = p["pivot"]
    return lambda s, t: (px + d[0] * s + n[0] * t, py + d[1] * s + n[1] * t)


def limb_outline(kind, L, w0, front):
    """Outline of one limb in its own (s along the limb, t across) coordinates, and its claw tips.

    A fleshy arm widening into a webbed hand with shallow scallops between the toes: at the size
    the scene draws a turtle, deep toe notches read as spikes."""
    claws = []
    if kind == "flipper":
        # a long paddle, leading edge straight, trailing edge curved back
        pts = [(0, -w0 * 0.5), (L * 0.25, -w0 * 0.62), (L * 0.55, -w0 * 0.5), (L * 0.82, -w0 * 0.26),
               (L * 1.0, w0 * 0.05), (L * 0.86, w0 * 0.26), (L * 0.6, w0 * 0.42), (L * 0.3, w0 * 0.52),
               (0, w0 * 0.5)]
        claws = [(L * 0.42, -w0 * 0.56, -0.6), (L * 0.52, -w0 * 0.52, -0.6)] if front else []
        return pts, claws
    toes = 5 if front else 4
    wrist = 0.55
    webbed = kind == "webbed"
    hand_w = w0 * (1.25 if webbed else 1.0)
    pts = [(0, -w0 * 0.52), (L * 0.28, -w0 * 0.5), (L * wrist, -w0 * 0.44), (L * 0.72, -hand_w * 0.56)]
    for k in range(toes):
        f = (k + 0.5) / toes - 0.5  # -0.5..0.5 across the hand
        ang = f * (0.9 if webbed else 0.6)
        tip = (L * (0.97 - 0.1 * abs(f) ** 1.5), f * hand_w)
        pts.append(tip)
        if k < toes - 1:
            pts.append((L * (0.9 - 0.09 * abs(f + 0.5 / toes)), (f + 0.5 / toes) * hand_w))
        claws.append((tip[0] - 1.5, tip[1], ang))
    pts += [(L * 0.72, hand_w * 0.56), (L * wrist, w0 * 0.44), (L * 0.28, w0 * 0.5), (0, w0 * 0.52)]
    return pts, claws


LIMB_SIZE = {  # length, root width for (webbed, stubby, flipper)
    "front_near": {"webbed": (122, 58), "stubby": (112, 60), "flipper": (200, 62)},
    "front_far": {"webbed": (104, 50), "stubby": (96, 52), "flipper": (160, 54)},
    "hind_near": {"webbed": (112, 62), "stubby": (102, 62), "flipper": (118, 60)},
    "hind_far": {"webbed": (96, 54), "stubby": (88, 54), "flipper": (98, 52)},
}
FLIPPER_ANGLE = {"front_near": 74, "front_far": -66, "hind_near": 138, "hind_far": -142}


class Painter:
    """Writes the picture (mask=False) or the part mask (mask=True) of one species."""

    def __init__(self, look, seed_name, mask=False):
        self.look = look
        self.mask = mask
        self.rng = rng_for(seed_name)
        self.svg = Svg(W, H)
        self.shell = Shell(look)

    # -- helpers -------------------------------------------------------------------------------
    def part_fill(self, part):
        """Mask colour of a part: red = code, green = a ramp from the pivot to the tip."""
        if part == "body":
            return "#000000"
        p = PARTS[part]
        code = p["code"] * PART_STEP
        reach = 150 if part != "head" else 190
        if part == "tail":
            reach = 130 * max(1.0, self.look["tail"])
        if self.look["limbs"] == "flipper" and part.startswith("front"):
            reach = 210
        gid = self.svg.uid("m")
        px, py = p["pivot"]
        self.svg.define('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">'
                        '<stop offset="0" stop-color="#%02x0000"/><stop offset="1" stop-color="#%02xff00"/>'
                        '</radialGradient>' % (gid, fmt(px), fmt(py), fmt(reach), code, code))
        return "url(#%s)" % gid

    def shape(self, d, fill, part, stroke=None, sw=0.0, extra=""):
        if self.mask:
            f = self.part_fill(part)
            s = ' stroke="%s" stroke-width="%s"' % (f, fmt(sw)) if stroke and sw else ""
            self.svg.add('<path d="%s" fill="%s"%s/>' % (d, f, s))
        else:
            s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (stroke, fmt(sw)) if stroke else ""
            self.svg.add('<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra))

    def deco(self, text):
        if not self.mask:
            self.svg.add(text)

    # -- the whole turtle ----------------------------------------------------------------------
    def paint(self):
        svg = self.svg
        if not self.mask:
            grain = svg.filter(
                '<feTurbulence type="fractalNoise" baseFrequency="0.045" numOctaves="3" seed="%d" result="t"/>'
                '<feColorMatrix in="t" type="matrix" values="0 0 0 0 0.05  0 0 0 0 0.08  0 0 0 0 0.04  0 0 -0.8 0 0.4" result="d"/>'
                '<feComposite in="d" in2="SourceAlpha" operator="in" result="di"/>'
                '<feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="1" seed="%d" result="g"/>'
                '<feColorMatrix in="g" type="matrix" values="0 0 0 0 1  0 0 0 0 0.98  0 0 0 0 0.9  0 0 0 -0.9 0.5" result="gl"/>'
                '<feComposite in="gl" in2="SourceAlpha" operator="in" result="gi"/>'
                '<feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="di"/><feMergeNode in="gi"/></feMerge>'
                % (self.rng.randint(1, 999), self.rng.randint(1, 999)), "0", "0", "1", "1")
            svg.add('<g filter="%s">' % grain)
        else:
            svg.add('<g shape-rendering="crispEdges">')
        self.limb("hind_far")
        self.limb("front_far")
        self.tail()
        self.head()
        self.limb("hind_near")
        self.limb("front_near")
        self.contact_shadow()
        self.plastron()
        self.carapace()
        svg.add("</g>")
        return svg.text()

    # -- limbs -----------------------------------------------------------------------------------
    def limb(self, part):
        lk = self.look
        kind = lk["limbs"]
        L, w0 = LIMB_SIZE[part][kind]
        front = part.startswith("front")
        far = part.endswith("far")
        pts, claws = limb_outline(kind, L, w0, front)
        p = PARTS[part]
        ang = FLIPPER_ANGLE[part] if kind == "flipper" else p["angle"]
        a = math.radians(ang)
        d = (math.cos(a), math.sin(a))
        n = (-d[1], d[0])
        px, py = p["pivot"]
        to = lambda s, t: (px + d[0] * s + n[0] * t, py + d[1] * s + n[1] * t)
        if kind == "flipper":
            # the paddle sweeps back: bend its outer half
            bend = 0.0018 * (1 if part.endswith("near") else -1)
            to = (lambda f: (lambda s, t: f(s, t + bend * s * s * (-1 if front else 1))))(to)
        outline = [to(s, t) for s, t in pts]
        skin = lk["skin"]
        if far:
            skin = shade(skin, -0.18)
        dpath = smooth_path(outline, True, 0.9)
        grad = self.svg.linear([(0, shade(skin, 0.16)), (0.55, skin), (1, shade(skin, -0.32))],
                               *self._across(outline, n))
        self.shape(dpath, grad, part, shade(skin, -0.55), 2.0)
        if self.mask:
            for cx_, cy_, ca in claws:
                self.claw(to, cx_, cy_, ca, part, kind)
            return
        # scales: rows of soft arcs along the limb, larger on the leading edge of the forelimbs
        rng = self.rng
        clip = self.svg.clip(dpath)
        marks = []
        for i in range(int(L / 11)):
            s = L * 0.12 + i * 10.5
            for j in range(3):
                t = (-0.35 + j * 0.33 + rng.uniform(-0.05, 0.05)) * w0
                x, y = to(s, t)
                r = rng.uniform(3.5, 6.0) * (1.4 if (front and j == 0) else 1.0)
                marks.append('<path d="M%s %s a%s %s 0 0 1 %s 0" fill="none" stroke="%s" stroke-width="1.3" stroke-opacity="0.45"/>'
                             % (fmt(x - r), fmt(y), fmt(r), fmt(r * 0.7), fmt(2 * r), shade(skin, -0.45)))
        stripes = self.limb_stripes(to, L, w0, kind)
        digits = []
        if kind != "flipper":
            # the digits inside the webbed hand: rounded ridges fanning from the palm to each claw
            palm = L * 0.58
            for cx_, cy_, ca in claws:
                a0, a1 = to(palm, cy_ * 0.35), to(cx_ - 3, cy_)
                mid = to((palm + cx_) / 2, cy_ * 0.75)
                dd = "M%s %s Q%s %s %s %s" % (fmt(a0[0]), fmt(a0[1]), fmt(mid[0]), fmt(mid[1]), fmt(a1[0]), fmt(a1[1]))
                digits.append('<path d="%s" fill="none" stroke="%s" stroke-width="9" stroke-linecap="round" stroke-opacity="0.5"/>'
                              % (dd, shade(skin, -0.35)))
                digits.append('<path d="%s" fill="none" stroke="%s" stroke-width="5.5" stroke-linecap="round" stroke-opacity="0.9"/>'
                              % (dd, shade(skin, 0.12)))
        self.svg.add('<g clip-path="%s">%s%s%s</g>' % (clip, "".join(stripes), "".join(digits), "".join(marks)))
        for cx_, cy_, ca in claws:
            self.claw(to, cx_, cy_, ca, part, kind)

    def _across(self, outline, n):
        xs = [p[0] for p in outline]
        ys = [p[1] for p in outline]
        cx_, cy_ = sum(xs) / len(xs), sum(ys) / len(ys)
        span = max(max(xs) - min(xs), max(ys) - min(ys)) * 0.5
        return (cx_ - n[0] * span * 0.6, cy_ - n[1] * span * 0.6, cx_ + n[0] * span * 0.6, cy_ + n[1] * span * 0.6,
                "userSpaceOnUse")

    def limb_stripes(self, to, L, w0, kind):
        lk = self.look
        style = lk["head"]
        out = []
        if style in ("slider", "painted", "stripeneck", "map", "emydura", "mutica", "reevesii"):
            count = {"stripeneck": 5, "slider": 4, "painted": 3, "map": 4}.get(style, 2)
            col = lk["stripe"] if style != "painted" else "#c8503a"
            for k in range(count):
                t = (-0.32 + 0.64 * (k + 0.5) / count) * w0
                line = [to(s, t + math.sin(s * 0.05 + k) * 2) for s in range(0, int(L * 0.8), 8)]
                out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="0.8" stroke-linecap="round"/>'
                           % (smooth_path(line, False), col, fmt(2.6 if style != "stripeneck" else 2.0)))
        if style in ("spotted", "ocelli", "rafetus", "diamond"):
            col = {"spotted": lk["stripe"], "diamond": "#2c2c2a", "ocelli": shade(lk["skin"], -0.3)}.get(style, lk["shell2"])
            for k in range(9):
                x, y = to(self.rng.uniform(0.15, 0.8) * L, self.rng.uniform(-0.35, 0.35) * w0)
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.85"/>'
                           % (fmt(x), fmt(y), fmt(self.rng.uniform(1.8, 3.2)), col))
        if style == "goldhead" or style == "boxyellow":
            # the box turtles' limbs carry warm orange scales on the leading edge
            line = [to(s, -0.3 * w0) for s in range(0, int(L * 0.85), 8)]
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="6" stroke-opacity="0.55" stroke-linecap="round"/>'
                       % (smooth_path(line, False), "#d08a3a"))
        return out

    def claw(self, to, s, t, ang, part, kind):
        lk = self.look
        size = 5.0 if kind != "flipper" else 5.5
        a = ang
        base_l = to(s - 2, t - 3)
        base_r = to(s - 2, t + 3)
        tip = to(s + size * math.cos(a), t + size * math.sin(a) + 1.5)
        d = "M%s %s Q%s %s %s %s Q%s %s %s %sZ" % (
            fmt(base_l[0]), fmt(base_l[1]), fmt(tip[0] - 1), fmt(tip[1] - 1), fmt(tip[0]), fmt(tip[1]),
            fmt(tip[0] + 1), fmt(tip[1] + 1), fmt(base_r[0]), fmt(base_r[1]))
        self.shape(d, mix(lk["claws"], lk["skin2"], 0.4), part, shade(lk["claws"], -0.2), 0.7)

    # -- tail ------------------------------------------------------------------------------------
    def tail(self):
        lk = self.look
        long_tail = lk["tail"] > 1.5
        L = 62 * lk["tail"]
        w0 = 34 if not long_tail else 40
        to = frame("tail")
        curl = 0.16 if long_tail else 0.22
        mid = lambda s: curl * s * s / L  # the tail droops toward the viewer as it trails
        pts = [(0, -w0 / 2), (L * 0.35, -w0 * 0.36 + mid(L * 0.35)), (L * 0.7, -w0 * 0.2 + mid(L * 0.7)),
               (L, mid(L)), (L * 0.7, w0 * 0.22 + mid(L * 0.7)), (L * 0.35, w0 * 0.4 + mid(L * 0.35)), (0, w0 / 2)]
        outline = [to(s, t) for s, t in pts]
        d = smooth_path(outline, True, 1.0)
        skin = lk["skin"]
        grad = self.svg.linear([(0, shade(skin, 0.12)), (0.5, skin), (1, shade(skin, -0.35))], *self._across(outline, (0, 1)))
        self.shape(d, grad, "tail", shade(skin, -0.55), 1.8)
        if not self.mask and long_tail:
            # the long scaly tails of the big-headed and snapping turtles: a row of plates
            for i in range(2, int(L / 12)):
                s = i * 12.0
                x, y = to(s, mid(s) - w0 * 0.12 * (1 - s / L))
                r = max(2.0, 7.0 * (1 - s / L))
                self.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="1"/>'
                             % (fmt(x), fmt(y), fmt(r * 1.2), fmt(r * 0.8), shade(skin, -0.12), shade(skin, -0.5)))

    # -- head --------------------------------------------------------------------------------------
    def head(self):
        lk = self.look
        style = lk["head"]
        hs = lk["headsize"]
        HL = 90.0 * hs if style != "matamata" else 104.0
        HW = 60.0 * hs if style != "matamata" else 96.0
        NL = 66.0 * lk["neck"]
        NW = min(HW * 0.92, 58.0) if style not in ("bighead", "snapper") else HW * 0.62
        to = frame("head")
        skin, skin2 = lk["skin"], lk["skin2"]
        base = NL - HL * 0.08
        # neck and head as one silhouette, so the head grows out of the neck without a seam
        snout = {"musk": 0.28, "mud": 0.3, "softshell": 0.22, "rafetus": 0.3, "pignose": 0.42, "bighead": 0.5,
                 "snapper": 0.44, "matamata": 0.9, "diamond": 0.42}.get(style, 0.36)
        head_pts = [(base + HL * 0.3, -HW * 0.5), (base + HL * 0.72, -HW * 0.41),
                    (base + HL * 0.95, -HW * snout * 0.45), (base + HL, 0), (base + HL * 0.95, HW * snout * 0.5),
                    (base + HL * 0.72, HW * 0.45), (base + HL * 0.3, HW * 0.56)]
        if style == "matamata":
            # a flat triangle, broadest behind the jaws, narrowing to the snorkel
            head_pts = [(base + HL * 0.12, -HW * 0.6), (base + HL * 0.5, -HW * 0.42), (base + HL * 0.86, -HW * 0.16),
                        (base + HL, 0), (base + HL * 0.86, HW * 0.18), (base + HL * 0.5, HW * 0.46),
                        (base + HL * 0.12, HW * 0.66)]
        far_neck = [(0, -NW * 0.55), (NL * 0.45, -NW * 0.5), (base, -min(HW * 0.44, NW * 0.5))]
        near_neck = [(base, min(HW * 0.5, NW * 0.56)), (NL * 0.45, NW * 0.56), (0, NW * 0.6)]
        outline = [to(s, t) for s, t in far_neck + head_pts + near_neck]
        hd = smooth_path(outline, True, 0.9)
        nd = hd
        hgrad = self.svg.linear([(0, shade(skin, 0.18)), (0.45, skin), (0.72, mix(skin, skin2, 0.6)), (1, shade(skin2, -0.2))],
                                *self._across([to(base, -HW * 0.5), to(base, HW * 0.56)], (0, 1)))
        self.shape(hd, hgrad, "head", shade(skin, -0.6), 2.0)
        tip = to(base + HL, 0)
        # the proboscis of the softshells and the mata mata
        if style in ("softshell", "rafetus", "matamata"):
            tl = {"softshell": 26, "rafetus": 15, "matamata": 18}[style]
            tw = {"softshell": 11, "rafetus": 15, "matamata": 8}[style]
            tube = [to(base + HL - 6, -tw / 2), to(base + HL + tl, -tw * 0.35), to(base + HL + tl + 3, 0),
                    to(base + HL + tl, tw * 0.4), to(base + HL - 6, tw / 2)]
            self.shape(smooth_path(tube, True, 0.8), shade(skin, 0.05), "head", shade(skin, -0.55), 1.6)
            tip = to(base + HL + tl + 2, 0)
        if style == "pignose":
            disc = to(base + HL + 3, 1)
            self.shape('M%s %s m-12 0 a12 10 0 1 0 24 0 a12 10 0 1 0 -24 0Z' % (fmt(disc[0]), fmt(disc[1])),
                       mix(skin, skin2, 0.35), "head", shade(skin, -0.5), 1.6)
            tip = disc
        if self.mask:
            return
        clip = self.svg.clip(hd)
        self.head_marks(style, to, base, HL, HW, NL, NW, clip, nd)
        # mouth line on the near side, then the eye
        mouth = [to(base + HL * 0.98, HW * 0.12), to(base + HL * 0.72, HW * 0.3), to(base + HL * 0.45, HW * 0.36)]
        self.svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" stroke-opacity="0.75"/>'
                     % (smooth_path(mouth, False), shade(skin, -0.6)))
        if style in ("bighead", "snapper"):
            beak = [to(base + HL * 0.74, -HW * 0.3), to(base + HL * 1.02, -HW * 0.05), to(base + HL * 1.04, HW * 0.12),
                    to(base + HL * 0.93, HW * 0.3), to(base + HL * 0.78, HW * 0.32)]
            self.svg.add('<path d="%s" fill="%s" fill-opacity="0.55" stroke="%s" stroke-width="1.5"/>'
                         % (smooth_path(beak, True, 0.8), shade(skin, -0.4), shade(skin, -0.65)))
        eye_s = {"bighead": 0.56, "snapper": 0.55, "matamata": 0.6, "pignose": 0.6}.get(style, 0.64)
        eye_r = max(4.2, HW * (0.105 if style not in ("matamata", "snapper") else 0.05))
        ex, ey = to(base + HL * eye_s, -HW * 0.02)
        self.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                     % (fmt(ex), fmt(ey), fmt(eye_r * 1.25), fmt(eye_r * 1.05), shade(skin, -0.55)))
        self.svg.add('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(ex), fmt(ey), fmt(eye_r), lk["eye"]))
        self.svg.add('<circle cx="%s" cy="%s" r="%s" fill="#0e0f0b"/>' % (fmt(ex + 0.6), fmt(ey), fmt(eye_r * 0.55)))
        self.svg.add('<circle cx="%s" cy="%s" r="%s" fill="#fffbea" fill-opacity="0.9"/>'
                     % (fmt(ex - eye_r * 0.3), fmt(ey - eye_r * 0.35), fmt(max(1.2, eye_r * 0.28))))
        fx, fy = to(base + HL * eye_s, -HW * 0.4)
        self.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="0.8"/>'
                     % (fmt(fx), fmt(fy), fmt(eye_r * 0.8), fmt(eye_r * 0.45), shade(skin, -0.6)))
        for k in (-1, 1):
            nx, ny = tip[0] - 4, tip[1] + k * 3.2
            self.svg.add('<circle cx="%s" cy="%s" r="1.7" fill="#16150f" fill-opacity="0.8"/>' % (fmt(nx), fmt(ny)))
        # a soft highlight on the crown
        hx, hy = to(base + HL * 0.42, -HW * 0.2)
        self.svg.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fffbe8" fill-opacity="0.16" clip-path="%s"/>'
                     % (fmt(hx), fmt(hy), fmt(HL * 0.3), fmt(HW * 0.14), clip))

    def head_marks(self, style, to, base, HL, HW, NL, NW, clip, neck_d):
        lk = self.look
        out = []
        stripe = lk["stripe"]
        nclip = self.svg.clip(neck_d)
        neck_out = []

        def line(points, col, width, opacity=0.9, target=out):
            target.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s" stroke-linecap="round"/>'
                          % (smooth_path([to(s, t) for s, t in points], False), col, fmt(width), fmt(opacity)))

        def spot(s, t, r, col, opacity=0.9, target=out, ry=None):
            x, y = to(s, t)
            target.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="%s"/>'
                          % (fmt(x), fmt(y), fmt(r), fmt(ry or r * 0.8), col, fmt(opacity)))

        eye = base + HL * 0.64
        if style == "reevesii":
            # yellow-green vermiculate lines on the sides of head and neck
            for k, t in enumerate((0.16, 0.3, 0.42)):
                line([(base + HL * 0.85, HW * t * 0.6), (eye, HW * t), (base + HL * 0.2, HW * (t + 0.05)),
                      (base - 10, HW * (t + 0.06))], stripe, 2.6)
                line([(NL * 0.9, NW * (t + 0.02)), (NL * 0.5, NW * (t + 0.05) + 3 * math.sin(k)), (0, NW * (t + 0.08))],
                     stripe, 2.4, target=neck_out)
        elif style == "mutica":
            line([(eye - 4, HW * 0.05), (base + HL * 0.35, HW * 0.12), (base - 6, HW * 0.16)], stripe, 5.0)
            line([(NL, NW * 0.18), (NL * 0.5, NW * 0.2), (0, NW * 0.22)], stripe, 5.0, target=neck_out)
            spot(base + HL * 0.55, HW * 0.42, HL * 0.4, lk["skin2"], 0.85, ry=HW * 0.16)
            line([(NL, NW * 0.42), (0, NW * 0.45)], lk["skin2"], 10, 0.8, target=neck_out)
        elif style == "slider":
            spot(eye - HL * 0.3, HW * 0.05, HL * 0.26, "#c8321f", 0.95, ry=HW * 0.1)
            spot(eye - HL * 0.34, HW * 0.04, HL * 0.16, "#e0503a", 0.6, ry=HW * 0.05)
            for t in (-0.3, -0.12, 0.22, 0.38):
                line([(base + HL * 0.95, t * HW * 0.6), (eye, t * HW), (base, t * HW * 1.05)], stripe, 2.2)
                line([(NL, t * NW), (NL * 0.5, t * NW + 2), (0, t * NW * 1.05)], stripe, 2.4, target=neck_out)
            spot(eye + HL * 0.02, -HW * 0.32, 4, stripe, 0.9)
        elif style == "musk":
            line([(base + HL * 0.98, -HW * 0.08), (eye, -HW * 0.16), (base - 10, -HW * 0.2)], stripe, 3.4)
            line([(base + HL * 0.9, HW * 0.16), (eye - 4, HW * 0.2), (base - 10, HW * 0.24)], stripe, 3.4)
            line([(NL, -NW * 0.2), (0, -NW * 0.22)], stripe, 2.6, 0.7, target=neck_out)
            line([(NL, NW * 0.24), (0, NW * 0.26)], stripe, 2.6, 0.7, target=neck_out)
            for k in range(2):
                spot(base + HL * 0.74, HW * (0.46 + k * 0.05), 2.5, lk["skin2"], 0.9)
        elif style == "mud":
            for k in range(22):
                spot(base + self.rng.uniform(0.05, 0.92) * HL, self.rng.uniform(-0.45, 0.5) * HW,
                     self.rng.uniform(1.6, 3.4), stripe, 0.6)
        elif style in ("softshell", "rafetus"):
            if style == "softshell":
                line([(eye + 6, HW * 0.05), (base + HL * 0.3, HW * 0.1), (base - 8, HW * 0.14)], shade(lk["skin"], -0.45), 2.2, 0.8)
                line([(NL, NW * 0.12), (0, NW * 0.14)], shade(lk["skin"], -0.45), 2.2, 0.7, target=neck_out)
                for k in range(10):
                    spot(base + self.rng.uniform(0.1, 0.8) * HL, self.rng.uniform(-0.4, 0.2) * HW, 1.6,
                         shade(lk["skin"], -0.5), 0.6)
            else:
                for k in range(26):
                    spot(base + self.rng.uniform(0.0, 0.9) * HL, self.rng.uniform(-0.45, 0.45) * HW,
                         self.rng.uniform(2, 4.2), lk["shell2"], 0.75)
                for k in range(18):
                    spot(self.rng.uniform(0.05, 0.95) * NL, self.rng.uniform(-0.4, 0.45) * NW,
                         self.rng.uniform(2, 4), lk["shell2"], 0.7, target=neck_out)
        elif style == "map":
            spot(eye - HL * 0.16, -HW * 0.04, 7, stripe, 0.95, ry=5)
            spot(base + HL * 0.62, HW * 0.35, 6, stripe, 0.9, ry=4)
            for t in (-0.34, -0.18, 0.16, 0.3, 0.44):
                line([(base + HL * 0.9, t * HW * 0.7), (base + HL * 0.4, t * HW), (base, t * HW)], stripe, 1.8, 0.9)
                line([(NL, t * NW), (0, t * NW * 1.04)], stripe, 1.8, 0.85, target=neck_out)
        elif style == "painted":
            for t in (-0.3, -0.1, 0.14, 0.32):
                line([(base + HL * 0.95, t * HW * 0.5), (eye, t * HW), (base, t * HW)], stripe, 2.6)
                line([(NL, t * NW), (0, t * NW * 1.05)], stripe if t < 0 else "#c84a34", 3.2, target=neck_out)
            spot(eye - HL * 0.22, HW * 0.02, 6, stripe, 0.95, ry=4)
        elif style == "emydura":
            line([(base + HL * 0.98, HW * 0.12), (eye, HW * 0.22), (base + HL * 0.2, HW * 0.28), (base - 6, HW * 0.32)],
                 stripe, 4.4)
            line([(NL, NW * 0.36), (0, NW * 0.38)], "#e48870", 6, 0.7, target=neck_out)
        elif style == "diamond":
            for k in range(34):
                spot(base + self.rng.uniform(0.0, 0.9) * HL, self.rng.uniform(-0.45, 0.45) * HW,
                     self.rng.uniform(1.4, 2.8), "#24231f", 0.85)
            for k in range(24):
                spot(self.rng.uniform(0.05, 0.95) * NL, self.rng.uniform(-0.4, 0.45) * NW,
                     self.rng.uniform(1.4, 3), "#24231f", 0.8, target=neck_out)
            line([(base + HL * 0.96, HW * 0.14), (base + HL * 0.68, HW * 0.34)], "#f2efe4", 5, 0.9)  # pale lips
        elif style == "boxyellow":
            line([(eye + 3, -HW * 0.02), (base + HL * 0.3, -HW * 0.0), (base - 8, HW * 0.02)], stripe, 5.6)
            line([(NL, NW * 0.0), (0, NW * 0.02)], stripe, 4.0, 0.8, target=neck_out)
            spot(base + HL * 0.45, -HW * 0.28, HL * 0.38, "#6e7a3e", 0.5, ry=HW * 0.16)
        elif style == "ocelli":
            for k, (s, t) in enumerate(((base + HL * 0.22, -HW * 0.22), (base + HL * 0.28, HW * 0.14))):
                spot(s, t, 7.5, "#efd36a", 0.95, ry=6)
                spot(s, t, 3.4, "#2c2418", 0.9, ry=3)
            for k in range(12):
                spot(base + self.rng.uniform(0.4, 0.9) * HL, self.rng.uniform(-0.4, 0.3) * HW, 1.4, "#3a2f20", 0.7)
            line([(NL, NW * 0.42), (0, NW * 0.44)], "#d9906f", 7, 0.55, target=neck_out)
        elif style == "bighead":
            # a massive armoured head: a single horny shield, mottled
            shield = [(base + HL * 0.1, -HW * 0.36), (base + HL * 0.7, -HW * 0.42), (base + HL * 0.88, -HW * 0.1),
                      (base + HL * 0.7, HW * 0.2), (base + HL * 0.1, HW * 0.18)]
            out.append('<path d="%s" fill="%s" fill-opacity="0.35" stroke="%s" stroke-width="1.6" stroke-opacity="0.6"/>'
                       % (smooth_path([to(s, t) for s, t in shield], True, 0.8), lk["shell2"], shade(lk["skin"], -0.5)))
            for k in range(20):
                spot(base + self.rng.uniform(0.1, 0.85) * HL, self.rng.uniform(-0.4, 0.35) * HW,
                     self.rng.uniform(2, 4), lk["stripe"], 0.4)
        elif style == "pignose":
            spot(base + HL * 0.5, HW * 0.4, HL * 0.45, lk["skin2"], 0.7, ry=HW * 0.14)
        elif style == "matamata":
            # flat triangular head with fringed flaps along the jaw and neck
            for k in range(8):
                f = 0.14 + 0.09 * k
                s = base + HL * f
                for side in (-1, 1):
                    half = (0.6 + 0.06 * (side > 0)) * (1 - f) + 0.1
                    x, y = to(s, side * HW * half)
                    out.append('<path d="M%s %s l%s %s l%s %s z" fill="%s" fill-opacity="0.9"/>'
                               % (fmt(x - 4), fmt(y), fmt(3), fmt(side * 8), fmt(6), fmt(-side * 8), shade(lk["skin"], -0.25)))
            for k in range(5):
                s = NL * (0.15 + 0.16 * k)
                for side in (-1, 1):
                    x, y = to(s, side * NW * 0.55)
                    neck_out.append('<path d="M%s %s l%s %s l%s %s z" fill="%s"/>'
                                    % (fmt(x - 5), fmt(y), fmt(5), fmt(side * 10), fmt(6), fmt(-side * 10), shade(lk["skin"], -0.2)))
            for k in range(30):
                spot(base + self.rng.uniform(0.05, 0.9) * HL, self.rng.uniform(-0.45, 0.45) * HW, self.rng.uniform(2, 5),
                     self.rng.choice([lk["skin2"], shade(lk["skin"], -0.35)]), 0.5)
        elif style == "stripeneck":
            for k in range(7):
                t = -0.42 + 0.14 * k
                line([(base + HL * 0.92, t * HW * 0.5), (eye, t * HW), (base, t * HW * 1.02)], stripe, 1.6, 0.95)
            for k in range(9):
                t = -0.5 + 0.125 * k
                line([(NL, t * NW), (NL * 0.5, t * NW + 1.5), (0, t * NW * 1.02)], stripe, 1.7, 0.9, target=neck_out)
        elif style == "snapper":
            for k in range(26):
                spot(base + self.rng.uniform(0.05, 0.85) * HL, self.rng.uniform(-0.45, 0.45) * HW,
                     self.rng.uniform(2, 4.5), shade(lk["skin"], -0.3), 0.55)
            for k in range(10):
                x, y = to(self.rng.uniform(0.1, 0.9) * NL, self.rng.uniform(-0.4, 0.45) * NW)
                neck_out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.6"/>'
                                % (fmt(x), fmt(y), fmt(self.rng.uniform(2, 4)), shade(lk["skin"], 0.15)))
        elif style == "spotted":
            spot(eye - HL * 0.2, -HW * 0.1, 5.5, "#f09a3c", 0.95)
            spot(base + HL * 0.5, HW * 0.38, 6, "#f09a3c", 0.9)
            for k in range(6):
                spot(base + self.rng.uniform(0.1, 0.85) * HL, self.rng.uniform(-0.4, 0.2) * HW, 2.6, lk["stripe"], 0.95)
            for k in range(7):
                spot(self.rng.uniform(0.1, 0.9) * NL, self.rng.uniform(-0.4, 0.3) * NW, 2.8, lk["stripe"], 0.9,
                     target=neck_out)
        elif style == "goldhead":
            # golden crown with fine dark lines, the species' namesake
            spot(base + HL * 0.5, -HW * 0.12, HL * 0.55, "#f0cf52", 0.9, ry=HW * 0.36)
            line([(eye - 4, HW * 0.08), (base + HL * 0.1, HW * 0.1)], "#2e2a1c", 1.6, 0.8)
            line([(base + HL * 0.96, HW * 0.0), (eye + 4, -HW * 0.12), (base + HL * 0.2, -HW * 0.2)], "#2e2a1c", 1.3, 0.6)
            line([(NL, -NW * 0.1), (0, -NW * 0.12)], "#d8b548", 6, 0.6, target=neck_out)
        self.svg.add('<g clip-path="%s">%s</g>' % (nclip, "".join(neck_out)))
        # neck folds
        folds = []
        for k in range(4):
            s = NL * (0.25 + 0.17 * k)
            a, b = to(s, -NW * 0.35), to(s + 6, NW * 0.4)
            folds.append('<path d="M%s %s Q%s %s %s %s" fill="none" stroke="%s" stroke-width="1.4" stroke-opacity="0.35"/>'
                         % (fmt(a[0]), fmt(a[1]), fmt((a[0] + b[0]) / 2 + 6), fmt((a[1] + b[1]) / 2), fmt(b[0]), fmt(b[1]),
                            shade(lk["skin"], -0.6)))
        self.svg.add('<g clip-path="%s">%s</g>' % (nclip, "".join(folds)))
        self.svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(out)))

    # -- shell -------------------------------------------------------------------------------------
    def contact_shadow(self):
        if self.mask:
            return
        rim = rim_points(self.shell, 64)
        d = smooth_path([(x, y + 10) for x, y in rim], True)
        self.svg.add('<path d="%s" fill="#0c1a12" fill-opacity="0.35" filter="%s"/>' % (d, self.svg.blur(9)))

    def plastron(self):
        lk = self.look
        sh = self.shell
        depth = sh.B * (0.16 + 0.35 * lk["dome"])
        pts = [proj(*[c * f for c, f in zip(sh.point3(0.93 * math.cos(a), 0.93 * math.sin(a))[:2], (1, 1))],
                    -depth) for a in [math.tau * i / 80 for i in range(80)]]
        d = smooth_path(pts, True)
        grad = self.svg.linear([(0, shade(lk["plastron"], -0.35)), (0.7, lk["plastron"]), (1, shade(lk["plastron"], -0.15))],
                               0, CY - 20, 0, CY + sh.B * ST + depth * CT + 10, "userSpaceOnUse")
        self.shape(d, grad, "body", shade(lk["plastron"], -0.6), 2.0)
        if self.mask:
            return
        clip = self.svg.clip(d)
        marks = []
        if lk["plastron2"] and not lk["soft"]:
            for i in range(6):
                u = 0.62 - i * 0.25
                x, y = proj(A * u, sh.B * 0.78, -depth)
                marks.append('<ellipse cx="%s" cy="%s" rx="%s" ry="7" fill="%s" fill-opacity="0.7"/>'
                             % (fmt(x), fmt(y + 6), fmt(A * 0.09), lk["plastron2"]))
        # the bridge between carapace and plastron reads as a darker band
        marks.append('<path d="%s" fill="none" stroke="%s" stroke-width="8" stroke-opacity="0.25"/>'
                     % (smooth_path(rim_points(sh, 64), True), shade(lk["plastron"], -0.7)))
        self.svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(marks)))

    def carapace(self):
        lk = self.look
        sh = self.shell
        rim = rim_points(sh, 160, lk["serrate"])
        rim_d = smooth_path(rim, True, 0.6)
        base = lk["shell"]
        if self.mask:
            self.shape(rim_d, base, "body", base, 2.5)
            return
        # base fill with the dome's broad light
        top = sh.project(-0.25, -0.3)
        g = self.svg.radial([(0, shade(base, 0.28)), (0.55, base), (1, shade(base, -0.45))],
                            top[0], top[1], A * 1.25, units="userSpaceOnUse",
                            transform="translate(%s %s) scale(1 %s) translate(%s %s)"
                            % (fmt(top[0]), fmt(top[1]), fmt(sh.B / A * 0.95), fmt(-top[0]), fmt(-top[1])))
        self.shape(rim_d, g, "body", shade(base, -0.62), 2.6)
        clip = self.svg.clip(rim_d)
        layers = []
        if lk["soft"]:
            layers += self.soft_surface(sh)
        else:
            for kind, j, side, poly in scutes():
                layers.append(self.scute(sh, kind, j, side, poly))
            layers += self.pattern(sh)
        # the dome: brighter toward its crown, darker as the shell turns away toward its rim
        crown = sh.project(-0.1, -0.15)
        dome = self.svg.radial([(0, "#fffbe8", 0.14), (0.45, "#fffbe8", 0.0), (0.8, "#0c1a14", 0.12), (1, "#0c1a14", 0.42)],
                               crown[0], crown[1], A * 1.08, units="userSpaceOnUse",
                               transform="translate(%s %s) scale(1 %s) translate(%s %s)"
                               % (fmt(crown[0]), fmt(crown[1]), fmt(sh.B * ST / A * 1.05), fmt(-crown[0]), fmt(-crown[1])))
        layers.append('<path d="%s" fill="%s"/>' % (rim_d, dome))
        # rim light and the dome's highlight
        hl = sh.project(-0.15, -0.38)
        layers.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fffbe8" fill-opacity="%s" filter="%s"/>'
                      % (fmt(hl[0]), fmt(hl[1]), fmt(A * 0.42), fmt(sh.B * 0.2), fmt(0.16 + 0.12 * lk["dome"]),
                         self.svg.blur(18)))
        near = [sh.project(math.cos(a), math.sin(a)) for a in [0.35 + (math.pi - 0.7) * i / 30 for i in range(31)]]
        layers.append('<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-opacity="0.28" filter="%s"/>'
                      % (smooth_path(near, False), shade(base, -0.7), self.svg.blur(3)))
        self.svg.add('<g clip-path="%s">%s</g>' % (clip, "".join(layers)))
        self.svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="2.2" stroke-opacity="0.9"/>' % (rim_d, shade(base, -0.65)))

    def scute(self, sh, kind, j, side, poly):
        lk = self.look
        cu, cv = centroid(poly)
        lit = sh.light(cu, cv)
        base = lk["shell"]
        if kind in ("marginal", "supra", "nuchal") and lk["pattern"] in ("painted",):
            base = shade(base, -0.05)
        var = self.rng.uniform(-0.03, 0.03)
        col = shade(base, (lit - 0.7) * 1.1 + var)
        pts2 = [sh.project(u, v) for u, v in poly]
        d = smooth_path(pts2, True, 0.35)
        # areola: where growth began, toward the scute's rear-top; rings grow out from it
        au, av = cu - 0.04, cv * 0.9
        if kind == "marginal":
            rr = math.hypot(cu, cv)
            au, av = cu / rr * 0.99, cv / rr * 0.99
        ax, ay = sh.project(au, av)
        g = self.svg.radial([(0, shade(col, 0.16)), (0.7, col), (1, shade(col, -0.28))],
                            ax, ay, max(30.0, self._radius(pts2, ax, ay)), units="userSpaceOnUse")
        parts = ['<path d="%s" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round" stroke-opacity="0.85"/>'
                 % (d, g, lk["seam"])]
        # growth rings: shrunken copies of the scute toward its areola
        rings = lk["rings"]
        if rings > 0:
            count = 3 if rings < 0.9 else 4
            for k in range(1, count + 1):
                f = 1.0 - k / (count + 1.0)
                ring_pts = [sh.project(au + (u - au) * f, av + (v - av) * f) for u, v in poly]
                op = (0.22 + 0.35 * rings) * (1.0 if rings >= 0.9 else 0.7)
                col_r = shade(col, -0.45) if lk["pattern"] != "rings" else shade(lk["seam"], 0.1)
                parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s"/>'
                             % (smooth_path(ring_pts, True, 0.35), col_r, fmt(1.2 + rings * 1.4), fmt(op)))
                if lk["pattern"] == "rings":
                    parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.2" stroke-opacity="0.4" transform="translate(0 1.6)"/>'
                                 % (smooth_path(ring_pts, True, 0.35), shade(col, 0.4)))
        # seam highlight: raised scute edges catch the light on their upper side
        parts.append('<path d="%s" fill="none" stroke="#fff8df" stroke-width="1.1" stroke-opacity="%s" transform="translate(0 1.8)"/>'
                     % (d, fmt(0.10 + 0.18 * lit)))
        return "".join(parts)

    def _radius(self, pts2, ax, ay):
        return max(math.hypot(x - ax, y - ay) for x, y in pts2)

    def pattern(self, sh):
        lk = self.look
        pat = lk["pattern"]
        rng = self.rng
        out = []
        c2 = lk["shell2"]

        def curve(uvs, col, width, opacity):
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s" stroke-linecap="round"/>'
                       % (smooth_path([sh.project(u, v) for u, v in uvs], False), col, fmt(width), fmt(opacity)))

        if pat == "slider":
            # yellow bars and streaks on each costal, ocelli on the marginals
            for kind, j, side, poly in scutes():
                cu, cv = centroid(poly)
                if kind == "costal":
                    for k in range(3):
                        du = (k - 1) * 0.07
                        curve([(cu + du - 0.02, cv - side * 0.17), (cu + du + 0.01, cv), (cu + du - 0.01, cv + side * 0.18)],
                              c2, 3.6 - k * 0.6, 0.8)
                elif kind == "marginal":
                    x, y = sh.project(cu, cv)
                    out.append('<ellipse cx="%s" cy="%s" rx="5" ry="3.5" fill="none" stroke="%s" stroke-width="2" stroke-opacity="0.8"/>'
                               % (fmt(x), fmt(y), c2))
                elif kind == "vertebral":
                    curve([(cu + 0.05, cv - 0.1), (cu, cv), (cu - 0.05, cv + 0.1)], c2, 2.8, 0.7)
        elif pat == "map":
            for kind, j, side, poly in scutes():
                cu, cv = centroid(poly)
                n = 5 if kind != "marginal" else 2
                for k in range(n):
                    a = rng.uniform(0, math.tau)
                    r = rng.uniform(0.03, 0.09)
                    curve([(cu + r * math.cos(a + t) * 1.2, cv + r * math.sin(a + t)) for t in (0, 1.2, 2.4, 3.6)],
                          c2, 1.8, 0.75)
            # the knobs of a sawback keel
            for u in VSEAMS + [0.62, 0.3, -0.02, -0.34, -0.65]:
                x, y = sh.project(u, 0)
                out.append('<ellipse cx="%s" cy="%s" rx="7" ry="4" fill="%s" fill-opacity="0.9"/>' % (fmt(x), fmt(y - 2), shade(lk["shell"], -0.45)))
        elif pat == "painted":
            # pale seam borders and red bars on the marginals
            for kind, j, side, poly in scutes():
                if kind in ("marginal", "supra"):
                    cu, cv = centroid(poly)
                    rr = math.hypot(cu, cv)
                    curve([(cu / rr * 0.83, cv / rr * 0.83), (cu / rr * 0.98, cv / rr * 0.98)], "#c9422c", 4.5, 0.9)
                    curve([(cu / rr * 0.86 + 0.02, cv / rr * 0.86), (cu / rr * 0.97 + 0.02, cv / rr * 0.97)], "#d86a3a", 2, 0.8)
        elif pat == "spots":
            for kind, j, side, poly in scutes():
                cu, cv = centroid(poly)
                n = {"vertebral": 3, "costal": 4, "marginal": 1}.get(kind, 0)
                for k in range(n):
                    x, y = sh.project(cu + rng.uniform(-0.06, 0.06), cv + rng.uniform(-0.07, 0.07))
                    r = rng.uniform(3.6, 6.2)
                    out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(x), fmt(y), fmt(r), c2))
                    out.append('<circle cx="%s" cy="%s" r="%s" fill="#fff6c8" fill-opacity="0.45"/>' % (fmt(x - r * 0.3), fmt(y - r * 0.3), fmt(r * 0.35)))
        elif pat == "keelstripe":
            curve([(u, 0) for u in [0.78 - 1.56 * i / 12 for i in range(13)]], c2, 12, 0.85)
            curve([(u, 0) for u in [0.78 - 1.56 * i / 12 for i in range(13)]], shade(c2, 0.25), 4, 0.6)
            for kind, j, side, poly in scutes():
                if kind in ("marginal", "supra", "nuchal"):
                    cu, cv = centroid(poly)
                    rr = math.hypot(cu, cv)
                    curve([(cu / rr * 0.96, cv / rr * 0.96 - 0.01), (cu / rr * 0.99, cv / rr * 0.99)], c2, 5, 0.5)
        elif pat == "speckle":
            for k in range(260):
                a = rng.uniform(0, math.tau)
                r = math.sqrt(rng.uniform(0, 0.95))
                x, y = sh.project(r * math.cos(a), r * math.sin(a))
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.55"/>'
                           % (fmt(x), fmt(y), fmt(rng.uniform(0.8, 2.2)), shade(lk["shell"], -0.6)))
        elif pat == "radiate":
            for kind, j, side, poly in scutes():
                cu, cv = centroid(poly)
                for k in range(7):
                    a = math.tau * k / 7 + rng.uniform(-0.2, 0.2)
                    curve([(cu, cv), (cu + 0.1 * math.cos(a), cv + 0.1 * math.sin(a))], shade(lk["shell"], -0.45), 1.4, 0.5)
        elif pat in ("rough", "spiky"):
            # knobbly keels: each vertebral and keel costal carries a raised boss
            bosses = [(u, 0.0) for u in (0.62, 0.3, -0.02, -0.34, -0.64)]
            bosses += [(u, s * 0.52 * math.sqrt(1 - u * u)) for u in (0.42, 0.1, -0.22, -0.5) for s in (-1, 1)]
            for u, v in bosses:
                x, y = sh.project(u, v)
                if pat == "spiky":
                    # the alligator snapper's keels are rows of pointed pyramids, lit on their left face
                    s = 1.25
                    lit_face = "M%s %s L%s %s L%s %s Z" % (fmt(x - 11 * s), fmt(y + 5), fmt(x - 1), fmt(y - 12 * s), fmt(x), fmt(y + 8))
                    dark_face = "M%s %s L%s %s L%s %s Z" % (fmt(x), fmt(y + 8), fmt(x - 1), fmt(y - 12 * s), fmt(x + 11 * s), fmt(y + 4))
                    out.append('<path d="%s" fill="%s" stroke="%s" stroke-width="1"/>' % (lit_face, shade(lk["shell"], 0.18), shade(lk["shell"], -0.6)))
                    out.append('<path d="%s" fill="%s" stroke="%s" stroke-width="1"/>' % (dark_face, shade(lk["shell"], -0.45), shade(lk["shell"], -0.6)))
                    continue
                big = 1.0
                out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                           % (fmt(x), fmt(y + 3), fmt(12 * big), fmt(7 * big), shade(lk["shell"], -0.5)))
                out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                           % (fmt(x), fmt(y), fmt(10 * big), fmt(6 * big), shade(lk["shell"], 0.1)))
                out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fffbe8" fill-opacity="0.25"/>'
                           % (fmt(x - 3), fmt(y - 2), fmt(4 * big), fmt(2.2 * big)))
            if pat == "rough":
                for k in range(40):
                    a = rng.uniform(0, math.tau)
                    r = math.sqrt(rng.uniform(0, 0.9))
                    x, y = sh.project(r * math.cos(a), r * math.sin(a))
                    out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.4"/>'
                               % (fmt(x), fmt(y), fmt(rng.uniform(2, 5)), rng.choice([lk["shell2"], "#6b6a3a"])))
        return out

    def soft_surface(self, sh):
        """Leathery shells: no scutes, a pliable pale margin, dots, pits or pale blotches."""
        lk = self.look
        rng = self.rng
        out = []
        # the flexible margin
        inner = [sh.project(0.84 * math.cos(a), 0.84 * math.sin(a)) for a in [math.tau * i / 80 for i in range(80)]]
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="14" stroke-opacity="0.28" filter="%s"/>'
                   % (smooth_path(inner, True), shade(lk["shell"], 0.3), self.svg.blur(4)))
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.4" stroke-opacity="0.35"/>'
                   % (smooth_path(inner, True), shade(lk["shell"], -0.4)))
        pat = lk["pattern"]
        if pat == "softdots":
            for k in range(70):
                a = rng.uniform(0, math.tau)
                r = math.sqrt(rng.uniform(0.02, 0.7))
                x, y = sh.project(r * math.cos(a), r * math.sin(a))
                rad = rng.uniform(2.2, 4.5)
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.55"/>' % (fmt(x), fmt(y), fmt(rad), shade(lk["shell"], -0.45)))
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.5"/>' % (fmt(x), fmt(y), fmt(rad * 0.45), shade(lk["shell"], 0.25)))
            # low longitudinal ridges of tubercles
            for v in (-0.3, 0.0, 0.3):
                for k in range(14):
                    u = 0.65 - k * 0.1
                    x, y = sh.project(u, v)
                    out.append('<ellipse cx="%s" cy="%s" rx="3" ry="2" fill="%s" fill-opacity="0.45"/>' % (fmt(x), fmt(y), shade(lk["shell"], 0.2)))
        elif pat == "softpale":
            for k in range(110):
                a = rng.uniform(0, math.tau)
                r = math.sqrt(rng.uniform(0.0, 0.8))
                x, y = sh.project(r * math.cos(a), r * math.sin(a))
                rad = rng.uniform(3, 9)
                out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" fill-opacity="0.55"/>'
                           % (fmt(x), fmt(y), fmt(rad), fmt(rad * 0.75), lk["shell2"]))
        elif pat == "pitted":
            for k in range(420):
                a = rng.uniform(0, math.tau)
                r = math.sqrt(rng.uniform(0.0, 0.92))
                x, y = sh.project(r * math.cos(a), r * math.sin(a))
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="0.35"/>'
                           % (fmt(x), fmt(y), fmt(rng.uniform(1.0, 2.4)), shade(lk["shell"], -0.5)))
            # the pig-nose's low vertebral ridge
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-opacity="0.22"/>'
                       % (smooth_path([sh.project(u, 0) for u in (0.75, 0.3, -0.2, -0.7)], False), shade(lk["shell"], 0.35)))
        return out


def paint(species_id, scientific_name, mask=False):
    look = look_for(scientific_name)
    if look is None:
        raise KeyError(scientific_name)
    return Painter(look, species_id, mask).paint()


def parts_manifest():
    """The fixed part layout, written beside the pictures for the swimmer shader's author."""
    return {
        "size": [W, H],
        "part_step": PART_STEP,
        "parts": {name: {"code": p["code"], "pivot": [round(p["pivot"][0] / W, 4), round(p["pivot"][1] / H, 4)],
                         "pivot_px": [round(p["pivot"][0], 1), round(p["pivot"][1], 1)], "direction_deg": p["angle"]}
                  for name, p in PARTS.items()},
        "body": {"code": 0, "shell_centre": [round(CX / W, 4), round(CY / H, 4)]},
    }
