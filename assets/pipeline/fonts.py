"""The two fonts: Noto Serif CJK SC and Noto Sans CJK SC cut down to what the game can show.

A font keeps ASCII, all of GB2312 (so text typed by players, names and messages from the server
render too) and every other character that a text of the game or its data uses. Before cutting, every
such character is looked up in both faces: one that neither carries stops the build with the file and
line it came from, instead of showing a blank box to players later.
"""

import glob
import json
import os
import unicodedata

NOTO = "/usr/share/fonts/opentype/noto"
FACES = {
    "FieldSerif.otf": ("NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", "OFL.txt"),
    "FieldSans.otf": ("NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "OFL-Sans.txt"),
}
FACE_INDEX = 2  # the SC face of the collections
# Punctuation the game composes at run time (separators, units, quotes, the text fields' mask
# bullet) beyond its literal texts.
EXTRA = "·—–…“”‘’、。，！？：；（）《》【】％×÷→←℃°～•"


def gb2312():
    chars = set()
    for hi in range(0xA1, 0xF8):
        for lo in range(0xA1, 0xFF):
            try:
                chars.add(bytes((hi, lo)).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return chars


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)


def visible(ch):
    return unicodedata.category(ch)[0] not in ("C", "Z") or ch == " "


def cpp_literals(text):
    """The string and character literals of C++ source, with their line numbers; comments skipped.

    Comments may use any symbol (arrows, maths); only what the program can show has to be in a font."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_") or text[i - 1] in "8uUL"):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            end = text.find(")" + delim + '"', k)
            end = n if end < 0 else end
            yield line, text[k + 1:end]
            line += text.count("\n", i, end)
            i = end + len(delim) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            yield line, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def text_characters(root):
    """Every non-ASCII character of the game's texts and data, with the first place it occurs."""
    where = {}
    files = []
    for pattern in ("src/**/*.cpp", "src/**/*.hpp", "server/**/*.cpp", "server/**/*.hpp"):
        files += glob.glob(os.path.join(root, pattern), recursive=True)
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for n, literal in cpp_literals(text):
            for ch in literal:
                if ord(ch) > 0x7E and visible(ch) and ch not in where:
                    where[ch] = "%s:%d" % (os.path.relpath(path, root), n)
    for path in sorted(glob.glob(os.path.join(root, "data/**/*.json"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            try:
                doc = json.load(f)
            except ValueError as e:
                raise SystemExit("assets: %s is not valid JSON: %s" % (os.path.relpath(path, root), e))
        for s in strings_of(doc):
            for ch in s:
                if ord(ch) > 0x7E and visible(ch) and ch not in where:
                    where[ch] = os.path.relpath(path, root)
    return where


def wanted(root):
    texts = text_characters(root)
    base = set(chr(c) for c in range(0x20, 0x7F)) | gb2312() | set(EXTRA)
    return texts, base


def cmap_of(ttc):
    from fontTools.ttLib import TTCollection
    coll = TTCollection(ttc, lazy=True)
    font = coll.fonts[FACE_INDEX]
    return font.getBestCmap(), font["name"].getDebugName(0) or "", font["name"].getDebugName(4) or ""


def check_coverage(texts, cmaps):
    """Characters of the game's texts that a face lacks: name them with where they were written."""
    problems = []
    for ch, place in sorted(texts.items(), key=lambda kv: kv[1]):
        for face, cmap in cmaps.items():
            if ord(ch) not in cmap:
                problems.append("  U+%04X %r (%s) in %s is not in %s" % (ord(ch), ch, unicodedata.name(ch, "?"), place, face))
    return problems


def subset_command(python, face_file, out_path, unicodes_file):
    return [python, "-m", "fontTools.subset", os.path.join(NOTO, face_file), "--font-number=%d" % FACE_INDEX,
            "--unicodes-file=%s" % unicodes_file, "--output-file=%s" % out_path, "--name-IDs=*",
            "--name-languages=*", "--notdef-outline", "--no-hinting", "--drop-tables+=DSIG"]


def ofl_text(copyright_line, family):
    """The licence text shipped beside a font: its own copyright line, then the OFL from Debian's copy."""
    body = debian_license("fonts-noto-cjk", "SIL-1.1")
    return "%s\n\n%s, reduced to the characters this game uses. Licensed under the SIL Open Font License 1.1:\n\n%s\n" % (
        copyright_line.strip(), family, body)


def debian_license(package, name):
    from credits import read_copyright
    info = read_copyright(package)
    text = info["licenses"].get(name)
    if not text:
        raise SystemExit("assets: /usr/share/doc/%s/copyright has no %s licence text" % (package, name))
    return text
