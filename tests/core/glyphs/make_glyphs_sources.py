#!/usr/bin/python3
"""Makes Glyphs sources that no one here wrote, from the DejaVu fonts.

usage: make_glyphs_sources.py OUT_DIR [--full]

Subsets DejaVu Sans and DejaVu Sans Bold to Latin (all glyphs with --full),
extracts them to UFOs, converts the pair with glyphsLib into DejaVu2.glyphs
(format 2) and DejaVu3.glyphs (format 3), splits the latter into
DejaVu3.glyphspackage, and writes expected.tsv, what the UFOs hold:
  master <tab> position <tab> style name
  glyph <tab> name <tab> code points in decimal, comma separated
  kern <tab> position <tab> first <tab> second <tab> value
  area <tab> position <tab> name <tab> area fontTools' pen finds (glyphs
       without components; DejaVu's curves are quadratic)
"""
import os
import sys
import logging

import extractor
import glyphsLib
import openstep_plist
import ufoLib2
from fontTools import subset
from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTFont
from glyphsLib.builder import to_glyphs

FONTS = "/usr/share/fonts/truetype/dejavu"


def make_ufo(name, out, full):
    path = os.path.join(FONTS, name + ".ttf")
    if not full:
        font = TTFont(path)
        options = subset.Options()
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.glyph_names = True
        sub = subset.Subsetter(options)
        sub.populate(unicodes=range(0x20, 0x180))
        sub.subset(font)
        path = os.path.join(out, name + ".ttf")
        font.save(path)
    ufo = ufoLib2.Font()
    extractor.extractUFO(path, ufo)
    return ufo


def package_file_name(glyph_name):
    # Upper-case letters get an underscore, as on case-insensitive disks.
    return "".join(c + "_" if c.isupper() else c for c in glyph_name).replace("/", "%") + ".glyph"


def write_package(glyphs_path, package):
    with open(glyphs_path, encoding="utf-8") as f:
        data = openstep_plist.load(f, use_numbers=True)
    os.makedirs(os.path.join(package, "glyphs"), exist_ok=True)
    glyphs = data.pop("glyphs")
    with open(os.path.join(package, "fontinfo.plist"), "w", encoding="utf-8") as f:
        openstep_plist.dump(data, f, indent=0)
    for g in glyphs:
        with open(os.path.join(package, "glyphs", package_file_name(g["glyphname"])), "w", encoding="utf-8") as f:
            openstep_plist.dump(g, f, indent=0)
    with open(os.path.join(package, "order.plist"), "w", encoding="utf-8") as f:
        openstep_plist.dump([g["glyphname"] for g in glyphs], f, indent=0)
    with open(os.path.join(package, "UIState.plist"), "w", encoding="utf-8") as f:
        f.write("{\ndisplayStrings = (\n\"\",\n);\n}\n")


def main():
    out = sys.argv[1]
    full = "--full" in sys.argv[2:]
    logging.disable(logging.WARNING)  # glyphsLib reports every group it cannot keep
    os.makedirs(out, exist_ok=True)
    ufos = [make_ufo(n, out, full) for n in ("DejaVuSans", "DejaVuSans-Bold")]
    font = to_glyphs(ufos)
    font.format_version = 2
    font.save(os.path.join(out, "DejaVu2.glyphs"))
    font.format_version = 3
    font.save(os.path.join(out, "DejaVu3.glyphs"))
    write_package(os.path.join(out, "DejaVu3.glyphs"), os.path.join(out, "DejaVu3.glyphspackage"))

    lines = []
    for i, ufo in enumerate(ufos):
        lines.append(f"master\t{i + 1}\t{ufo.info.styleName}")
    seen = set()
    for ufo in ufos:
        for name in ufo.keys():
            if name in seen:
                continue
            seen.add(name)
            cps = ",".join(str(u) for u in sorted(ufo[name].unicodes))
            lines.append(f"glyph\t{name}\t{cps}")
    for i, ufo in enumerate(ufos):
        for glyph in ufo:
            if glyph.components or not glyph.contours:
                continue
            pen = AreaPen()
            glyph.draw(pen)
            lines.append(f"area\t{i + 1}\t{glyph.name}\t{pen.value!r}")
    for i, ufo in enumerate(ufos):
        for (first, second), value in ufo.kerning.items():
            lines.append(f"kern\t{i + 1}\t{first}\t{second}\t{value:g}")
    with open(os.path.join(out, "expected.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
