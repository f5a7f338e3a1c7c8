#!/usr/bin/python3
"""Writes the compiled-font seeds of the fuzz corpus (run once, output kept):
small subsets of Debian's fonts-karla (SIL Open Font License 1.1), as
TrueType with an fvar table, CFF, WOFF and WOFF2."""
import os
from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
KARLA = "/usr/share/fonts/truetype/karla"
SOURCES = {
    "karla-var": "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf",
    "karla-cff": KARLA + "/Karla-Regular.otf",
}
TEXT = "Hamfi"


def cut(path, flavor=None):
    options = subset.Options()
    options.flavor = flavor
    options.layout_features = ["kern", "liga"]
    options.name_IDs = [1, 2, 16, 17]
    options.notdef_outline = True
    font = TTFont(path)
    sub = subset.Subsetter(options)
    sub.populate(text=TEXT)
    sub.subset(font)
    font.flavor = flavor
    return font


def write(font, folder, name):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    font.save(os.path.join(HERE, folder, name))


for stem, path in SOURCES.items():
    ext = "ttf" if stem == "karla-var" else "otf"
    for folder in ("compiled_font", "sfnt_tables"):
        write(cut(path), folder, f"{stem}.{ext}")
    write(cut(path, "woff"), "woff", f"{stem}.woff")
    write(cut(path, "woff2"), "woff2", f"{stem}.woff2")
