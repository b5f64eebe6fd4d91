#!/usr/bin/python3
"""Writes the packaged assets/ tree: art, icons, fonts, the ambient clip, the sound effects and the credits.

    build.py --source REPO --out PACKAGE/assets --cache DIR [--sheet PNG] [--jobs N] [--stamp FILE]

Every product is keyed by the hash of what makes it (its SVG text and the encoder settings, the
character set of a font, the synthesis source of the clip), and kept in the cache under that key;
a build re-runs only what changed and copies the rest, so an edit to one species repaints one
picture. The art names come from the packaged data: an art name without a painter stops the build.
"""

import argparse
import concurrent.futures as cf
import filecmp
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # the build must not leave __pycache__ in the source tree

import credits  # noqa: E402
import decor  # noqa: E402
import effects  # noqa: E402
import fonts  # noqa: E402
import goods  # noqa: E402
import icons  # noqa: E402
import scenes  # noqa: E402
import species  # noqa: E402

PIPELINE_VERSION = "1"
HABITAT_ARTS = ["room", "mud", "stream", "wetland", "tropical", "estuary", "ravine", "deep"]
PLACEHOLDER_SPECIES = {"N01": "Mauremys reevesii", "N02": "Mauremys mutica", "N03": "Trachemys scripta elegans",
                       "N04": "Sternotherus odoratus"}
DECOR_TEXTURES = ["rock", "wood", "plant", "hide", "timber"]
# The use that makes a catalog item a decor piece; every other item is a good with a picture of its own.
DECOR_USE = "造景或生态建设"


def fail(msg):
    sys.stderr.write("assets: %s\n" % msg)
    sys.exit(1)


def digest(*parts):
    h = hashlib.sha256()
    h.update(PIPELINE_VERSION.encode())
    for p in parts:
        h.update(b"\0")
        h.update(p if isinstance(p, bytes) else str(p).encode("utf-8"))
    return h.hexdigest()[:32]


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except ValueError as e:
        fail("%s is not valid JSON: %s" % (path, e))


def art_plan(root):
    """What the data asks for: background art names with where each came from, species, goods."""
    cat_path = os.path.join(root, "data", "catalog.json")
    reg_path = os.path.join(root, "data", "registry.json")
    backgrounds = {"login": "the login screen"}
    species_list = []
    decor_names = set(DECOR_TEXTURES)
    goods_list = []
    if os.path.exists(cat_path):
        cat = read_json(cat_path)
        for kind, entry in (cat.get("habitats") or {}).items():
            if not isinstance(entry, list) or len(entry) < 2:
                fail("data/catalog.json: habitat %r has no art name (element 1)" % kind)
            backgrounds.setdefault(entry[1], "habitat %r" % kind)
        for i, region in enumerate(cat.get("regions") or []):
            if "art" not in region:
                fail("data/catalog.json: region %d (%s) has no art" % (i, region.get("name", "?")))
            backgrounds.setdefault(region["art"], "region %d (%s)" % (i, region.get("name", "?")))
        for item_id, item in (cat.get("items") or {}).items():
            if "art" in item and item["art"] not in decor_names:
                fail("data/catalog.json: item %r names decor art %r; the decor textures are %s"
                     % (item_id, item["art"], ", ".join(DECOR_TEXTURES)))
            if item.get("use") != DECOR_USE:
                if item_id not in goods.PAINTERS:
                    fail("data/catalog.json: item %r is not decor and has no picture; add a painter for it to "
                         "assets/pipeline/goods.py (PAINTERS)" % item_id)
                goods_list.append(item_id)
    else:
        goods_list = list(goods.PAINTERS)
        for name in HABITAT_ARTS:
            backgrounds.setdefault(name, "habitat art")
        backgrounds.setdefault("wild", "region art")
    if os.path.exists(reg_path):
        for sid in read_json(reg_path):
            sp_path = os.path.join(root, "data", "species", sid + ".json")
            if not os.path.exists(sp_path):
                fail("data/registry.json lists %s but data/species/%s.json is missing" % (sid, sid))
            rec = read_json(sp_path)
            art = rec.get("art", "assets/art/species/%s.webp" % sid)
            if not (art.startswith("assets/art/species/") and art.endswith(".webp")):
                fail("data/species/%s.json: art %r is not a picture under assets/art/species/" % (sid, art))
            species_list.append((sid, rec.get("scientific_name", ""), art[len("assets/"):]))
    else:
        species_list = [(sid, name, "art/species/%s.webp" % sid) for sid, name in PLACEHOLDER_SPECIES.items()]
    missing = [(n, src) for n, src in backgrounds.items() if n not in scenes.PAINTERS]
    if missing:
        fail("no painter for background art %s; add one to assets/pipeline/scenes.py (PAINTERS)"
             % ", ".join("%r (%s)" % m for m in missing))
    return backgrounds, species_list, goods_list


class Builder:
    def __init__(self, args):
        self.root = os.path.abspath(args.source)
        self.out = os.path.abspath(args.out)
        self.cache = os.path.abspath(args.cache)
        self.jobs = args.jobs
        self.lucide = os.path.abspath(args.lucide or os.path.join(self.root, "node_modules", "lucide-static", "icons"))
        self.written = set()
        self.stats = {"painted": 0, "cached": 0}
        self.previews = {}  # name -> cached PNG, for the contact sheet
        os.makedirs(os.path.join(self.cache, "obj"), exist_ok=True)
        os.makedirs(self.out, exist_ok=True)
        self.tools = self.tool_versions()

    def tool_versions(self):
        def first_line(cmd):
            try:
                return subprocess.run(cmd, capture_output=True, text=True).stdout.splitlines()[0]
            except (OSError, IndexError):
                fail("%s is not installed (scripts/setup installs it)" % cmd[0])
        return first_line(["rsvg-convert", "--version"]) + "|" + first_line(["cwebp", "-version"])

    def place(self, rel, src):
        dst = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        self.written.add(rel)
        if os.path.exists(dst) and filecmp.cmp(src, dst, shallow=False):
            return  # unchanged files keep their times, so nothing downstream sees a change
        tmp = dst + ".part"
        shutil.copyfile(src, tmp)
        os.replace(tmp, dst)

    def write_text(self, rel, text):
        dst = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        old = None
        if os.path.exists(dst):
            with open(dst, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(dst + ".part", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(dst + ".part", dst)
        self.written.add(rel)

    # -- raster art ------------------------------------------------------------------------------
    def raster(self, rel, svg_text, webp_args, preview=None):
        """SVG -> PNG -> WebP through the cache; returns the cached PNG path (for the sheet)."""
        key = digest(svg_text, " ".join(webp_args), self.tools)
        obj = os.path.join(self.cache, "obj", key)
        png, webp = obj + ".png", obj + ".webp"
        if not (os.path.exists(png) and os.path.exists(webp)):
            with tempfile.TemporaryDirectory(dir=self.cache) as tmp:
                src = os.path.join(tmp, "in.svg")
                with open(src, "w", encoding="utf-8") as f:
                    f.write(svg_text)
                p_png, p_webp = os.path.join(tmp, "out.png"), os.path.join(tmp, "out.webp")
                r = subprocess.run(["rsvg-convert", src, "-o", p_png], capture_output=True, text=True)
                if r.returncode != 0:
                    fail("rsvg-convert failed on %s: %s" % (rel, r.stderr.strip()))
                r = subprocess.run(["cwebp", "-quiet"] + webp_args + [p_png, "-o", p_webp], capture_output=True, text=True)
                if r.returncode != 0:
                    fail("cwebp failed on %s: %s" % (rel, r.stderr.strip()))
                os.replace(p_png, png)
                os.replace(p_webp, webp)
            self.stats["painted"] += 1
        else:
            self.stats["cached"] += 1
        self.place(rel, webp)
        if preview:
            self.previews[preview] = png
        return png

    def art_jobs(self, backgrounds, species_list, goods_list):
        jobs = []
        photo = ["-q", "90", "-m", "5", "-sharp_yuv"]
        cut_out = ["-q", "92", "-alpha_q", "100", "-m", "5", "-exact", "-sharp_yuv"]
        lossless = ["-lossless", "-exact", "-z", "6"]
        for sid, sci, rel in species_list:
            look = species.look_for(sci)
            if look is None:
                sys.stderr.write("assets: warning: no look for %s (%r); it is drawn as a generic pond turtle; "
                                 "add it to LOOKS in assets/pipeline/species.py\n" % (sid, sci))
                sci = "Mauremys reevesii"
            jobs.append((rel, lambda s=sid, n=sci: species.paint(s, n), cut_out, "species:" + sid))
            jobs.append((rel[:-5] + ".parts.webp", lambda s=sid, n=sci: species.paint(s, n, mask=True), lossless, None))
        for name in DECOR_TEXTURES:
            jobs.append(("art/decor/%s.webp" % name, decor.PAINTERS[name], cut_out, "decor:" + name))
        for item_id in goods_list:
            jobs.append(("art/items/%s.webp" % item_id, goods.PAINTERS[item_id], cut_out, "good:" + item_id))
        for name in backgrounds:
            jobs.append(("art/%s.webp" % name, scenes.PAINTERS[name], photo, "scene:" + name))
        return jobs

    # -- fonts ---------------------------------------------------------------------------------------
    def plan_fonts(self):
        """Check every text character against both faces, then list the two cuts to make."""
        texts, base = fonts.wanted(self.root)
        cmaps, notices = {}, []
        for out_name, (ttc, family, _) in fonts.FACES.items():
            path = os.path.join(fonts.NOTO, ttc)
            if not os.path.exists(path):
                fail("%s is missing; install fonts-noto-cjk (scripts/setup does)" % path)
            cmap, copyright_line, _ = fonts.cmap_of(path)
            cmaps[family] = cmap
            notices.append((family, out_name, copyright_line))
        problems = fonts.check_coverage(texts, cmaps)
        if problems:
            fail("characters of the game's texts that a font cannot show:\n" + "\n".join(problems))
        cuts = []
        for out_name, (ttc, family, _) in fonts.FACES.items():
            cmap = cmaps[family]
            chars = sorted(c for c in set(texts) | base if ord(c) in cmap)
            key = digest("font", ttc, os.path.getsize(os.path.join(fonts.NOTO, ttc)), "".join(chars),
                         " ".join(fonts.subset_command("py", ttc, "o", "u")[3:]))
            cuts.append((out_name, ttc, os.path.join(self.cache, "obj", key + ".ttf"), chars))
        for family, out_name, copyright_line in notices:
            self.write_text("fonts/" + fonts.FACES[out_name][2], fonts.ofl_text(copyright_line, family))
        return cuts, [(family, copyright_line) for family, _, copyright_line in notices], len(texts)

    def subset_one(self, out_name, ttc, obj, chars):
        if not os.path.exists(obj):
            with tempfile.TemporaryDirectory(dir=self.cache) as tmp:
                uni = os.path.join(tmp, "unicodes.txt")
                with open(uni, "w") as f:
                    f.write("\n".join("U+%04X" % ord(c) for c in chars))
                part = os.path.join(tmp, out_name)
                r = subprocess.run(fonts.subset_command(sys.executable, ttc, part, uni), capture_output=True, text=True)
                if r.returncode != 0:
                    fail("fontTools.subset failed for %s: %s" % (out_name, r.stderr.strip()[-2000:]))
                os.replace(part, obj)
            self.stats["painted"] += 1
        else:
            self.stats["cached"] += 1
        self.place("fonts/" + out_name, obj)

    # -- sound -----------------------------------------------------------------------------------------
    def build_sound(self):
        with open(os.path.join(HERE, "sound.py"), "rb") as f:
            key = digest("sound", f.read())
        obj = os.path.join(self.cache, "obj", key + ".wav")
        if not os.path.exists(obj):
            import sound
            sound.render(obj + ".part")
            os.replace(obj + ".part", obj)
            self.stats["painted"] += 1
        else:
            self.stats["cached"] += 1
        self.place("stream.wav", obj)

    def build_effect(self, name):
        with open(os.path.join(HERE, "effects.py"), "rb") as f:
            key = digest("effect", name, f.read())
        obj = os.path.join(self.cache, "obj", key + ".wav")
        if not os.path.exists(obj):
            effects.render(name, obj + ".part")
            os.replace(obj + ".part", obj)
            self.stats["painted"] += 1
        else:
            self.stats["cached"] += 1
        self.place(effects.FILES[name], obj)

    # -- the desktop icon -----------------------------------------------------------------------------
    def build_app_icon(self):
        """desktop/velmora.svg and its PNG sizes, for the menus (installed into the hicolor theme)."""
        svg = icons.app_icon(self.lucide)
        self.write_text("desktop/velmora.svg", svg)
        for size in icons.APP_ICON_SIZES:
            key = digest("app-icon", svg, size, self.tools)
            obj = os.path.join(self.cache, "obj", key + ".png")
            if not os.path.exists(obj):
                with tempfile.TemporaryDirectory(dir=self.cache) as tmp:
                    src = os.path.join(tmp, "in.svg")
                    with open(src, "w", encoding="utf-8") as f:
                        f.write(svg)
                    r = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), src, "-o", obj + ".part"],
                                       capture_output=True, text=True)
                    if r.returncode != 0:
                        fail("rsvg-convert failed on the %d px desktop icon: %s" % (size, r.stderr.strip()))
                os.replace(obj + ".part", obj)
                self.stats["painted"] += 1
            else:
                self.stats["cached"] += 1
            self.place("desktop/velmora-%d.png" % size, obj)

    # -- contact sheet -------------------------------------------------------------------------------
    def contact_sheet(self, path, species_list, backgrounds, goods_list):
        """All species, backgrounds, decor textures and goods on one picture, for reviewing the look at a glance."""
        cols, cell_w, cell_h, pad = 5, 384, 288, 16
        sp = ["species:" + sid for sid, _, _ in species_list]
        bg = ["scene:" + n for n in backgrounds]
        dec = ["decor:" + n for n in DECOR_TEXTURES]
        rows_sp = (len(sp) + cols - 1) // cols
        bcols, bw, bh = 4, 480, 270
        rows_bg = (len(bg) + bcols - 1) // bcols
        rows_dec = 1
        gd = ["good:" + n for n in goods_list]
        gcols, gcell = 8, 192
        rows_gd = (len(gd) + gcols - 1) // gcols
        width = cols * (cell_w + pad) + pad
        height = pad + rows_sp * (cell_h + 30) + 40 + rows_bg * (bh + 30 + pad) + 40 + rows_dec * (cell_h + 30) + 40 + rows_gd * (gcell + 30) + pad
        parts = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="%d" height="%d">'
                 % (width, height), '<rect width="100%%" height="100%%" fill="%s"/>' % "#f6f4e9"]
        links = []

        def image(key, x, y, w, h, label, back=None):
            png = self.previews.get(key)
            if not png:
                return
            name = os.path.basename(png)
            links.append(png)
            if back:
                parts.append('<rect x="%d" y="%d" width="%d" height="%d" rx="10" fill="%s"/>' % (x, y, w, h, back))
            parts.append('<image x="%d" y="%d" width="%d" height="%d" xlink:href="%s" preserveAspectRatio="xMidYMid meet"/>'
                         % (x, y, w, h, name))
            parts.append('<text x="%d" y="%d" font-family="Noto Sans CJK SC" font-size="16" fill="#203e34">%s</text>'
                         % (x + 4, y + h + 20, label))

        y = pad
        for i, key in enumerate(sp):
            r, c = divmod(i, cols)
            sid = key.split(":", 1)[1]
            sci = next(s for i_, s, _ in species_list if i_ == sid)
            image(key, pad + c * (cell_w + pad), y + r * (cell_h + 30), cell_w, cell_h, "%s  %s" % (sid, sci), "#7ea496")
        y += rows_sp * (cell_h + 30) + 40
        bx_pad = (width - bcols * bw) // (bcols + 1)
        for i, key in enumerate(bg):
            r, c = divmod(i, bcols)
            image(key, bx_pad + c * (bw + bx_pad), y + r * (bh + 30 + pad), bw, bh, key.split(":", 1)[1])
        y += rows_bg * (bh + 30 + pad) + 40
        for i, key in enumerate(dec):
            image(key, pad + i * (cell_w + pad), y, cell_w, cell_h, key.split(":", 1)[1], "#7ea496")
        y += rows_dec * (cell_h + 30) + 40
        gx_pad = (width - gcols * gcell) // (gcols + 1)
        for i, key in enumerate(gd):
            r, c = divmod(i, gcols)
            image(key, gx_pad + c * (gcell + gx_pad), y + r * (gcell + 30), gcell, gcell, key.split(":", 1)[1], "#e3eadb")
        parts.append("</svg>")
        text = "\n".join(parts)
        key = digest("sheet", text, *[os.path.basename(p) for p in links])
        obj = os.path.join(self.cache, "obj", key + ".sheet.png")
        if not os.path.exists(obj):
            # librsvg only loads images beside the SVG, so the sheet is written into the cache folder
            src = os.path.join(self.cache, "obj", "sheet-%s.svg" % key)
            with open(src, "w", encoding="utf-8") as f:
                f.write(text)
            r = subprocess.run(["rsvg-convert", src, "-o", obj + ".part"], capture_output=True, text=True)
            os.remove(src)
            if r.returncode != 0:
                fail("contact sheet: %s" % r.stderr.strip())
            os.replace(obj + ".part", obj)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        shutil.copyfile(obj, path)

    # -- everything ----------------------------------------------------------------------------------
    def run(self, sheet):
        t0 = time.time()
        backgrounds, species_list, goods_list = art_plan(self.root)
        if not os.path.isdir(self.lucide):
            fail("the icon set is missing (%s); run scripts/setup, which runs npm ci" % self.lucide)
        for icon_id, text in icons.build(self.lucide).items():
            self.write_text("icons/%s.svg" % icon_id, text)
        self.build_app_icon()
        cuts, notices, text_chars = self.plan_fonts()
        # the backgrounds are painted from the same water shapes the motion module is built with
        scenes.load_shapes(os.path.join(self.root, "assets", "scene_shapes.json"))
        with cf.ThreadPoolExecutor(self.jobs) as pool:
            # the font cuts and the clip take longest: start them first
            waits = [pool.submit(self.subset_one, *cut) for cut in cuts]
            waits.append(pool.submit(self.build_sound))
            waits += [pool.submit(self.build_effect, name) for name in effects.FILES]
            for rel, painter, webp_args, preview in self.art_jobs(backgrounds, species_list, goods_list):
                # painting is quick Python; rasterising is the slow part and runs in the pool
                waits.append(pool.submit(self.raster, rel, painter(), webp_args, preview))
            for f in waits:
                f.result()
        self.write_text("art/species/parts.json", json.dumps(species.parts_manifest(), indent=1) + "\n")
        self.write_text("credits.json", json.dumps(credits.build(self.lucide, notices), ensure_ascii=False, indent=1) + "\n")
        if sheet:
            self.contact_sheet(sheet, species_list, backgrounds, goods_list)
        self.prune()
        sys.stdout.write("assets: %d made, %d from cache, %d text characters checked, %.1f s\n"
                         % (self.stats["painted"], self.stats["cached"], text_chars, time.time() - t0))

    def prune(self):
        """Remove packaged files no longer produced (a renamed species, a dropped background)."""
        for dirpath, _, files in os.walk(self.out):
            for name in files:
                rel = os.path.relpath(os.path.join(dirpath, name), self.out)
                if rel not in self.written and not name.startswith("."):
                    os.remove(os.path.join(dirpath, name))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--sheet")
    ap.add_argument("--lucide")
    ap.add_argument("--stamp")
    ap.add_argument("--jobs", type=int, default=max(2, min(4, os.cpu_count() or 2)))
    args = ap.parse_args()
    Builder(args).run(args.sheet)
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d\n" % time.time())


if __name__ == "__main__":
    main()
