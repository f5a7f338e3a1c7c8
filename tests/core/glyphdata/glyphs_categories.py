#!/usr/bin/python3
"""The category and subcategory glyphsLib's glyph data gives every glyph
name of the sources at hand, as the build of a Glyphs source asks it (the
name, then the glyph's code points):
    glyphs_categories.py FIXTURES FONT_FOLDER...
Reads every .glyphs file and UFO under FIXTURES, every font under the
FONT_FOLDERs (their glyph names and the code points their cmap gives each),
every name the glyph data holds, bare and with a suffix, and names the
glyph data does not hold; prints one line per (name, code points): the
name, the code points in hexadecimal joined by ",", the category and the
subcategory (empty for none), tab-separated."""
import logging
import multiprocessing
import os
import sys

import glyphsLib
import glyphsLib.glyphdata as glyphdata
import ufoLib2
from fontTools.ttLib import TTFont, TTCollection

logging.disable(logging.CRITICAL)
fixtures, font_folders = sys.argv[1], sys.argv[2:]
cases = {}


def add(name, codes=()):
    cases.setdefault((name, tuple(codes)), None)


for folder, dirs, files in os.walk(fixtures):
    for d in list(dirs):
        path = os.path.join(folder, d)
        if d.endswith(".ufo"):
            try:
                ufo = ufoLib2.Font.open(path, lazy=True)
            except Exception:
                continue
            for layer in ufo.layers:
                for glyph in layer:
                    add(glyph.name, glyph.unicodes)
            dirs.remove(d)
        elif d.endswith(".glyphspackage"):
            dirs.remove(d)
            files.append(d)
    for f in files:
        if not f.endswith((".glyphs", ".glyphspackage")):
            continue
        try:
            font = glyphsLib.GSFont(os.path.join(folder, f))
        except Exception:
            continue
        for glyph in font.glyphs:
            add(glyph.name, [int(u, 16) for u in (glyph.unicodes or [])])



def font_names(path):
    """(name, code points) of every glyph of the fonts of a file."""
    try:
        fonts = TTCollection(path, lazy=True).fonts if path.lower().endswith(".ttc") \
            else [TTFont(path, lazy=True)]
    except Exception:
        return []
    out = []
    for font in fonts:
        codes = {}
        for code, name in (font.getBestCmap() or {}).items():
            codes.setdefault(name, []).append(code)
        out.extend((name, tuple(sorted(codes.get(name, ())))) for name in font.getGlyphOrder())
    return out


paths = sorted(os.path.join(folder, f) for top in font_folders for folder, _, files in os.walk(top)
               for f in files if f.lower().endswith((".ttf", ".otf", ".ttc")))
if __name__ == "__main__":
    # The fonts are many: read three at a time.
    with multiprocessing.Pool(3) as pool:
        for names in pool.imap(font_names, paths, chunksize=4):
            for key in names:
                cases.setdefault(key, None)

# The whole glyph data, and names it does not hold as real sources have
# them: variants, ligatures of known and unknown parts, suffixed marks.
glyphdata.get_glyph(".notdef")  # loads the data
data = glyphdata.GLYPHDATA
for key in list(data.names) + list(data.alternative_names) + list(data.production_names):
    add(key)
for key in list(data.names)[::3]:
    add(key + ".ss01")
for code in list(data.unicodes)[::7]:
    add("x" + code.lower(), [int(code, 16)])
for name in ("XX_YYu1", "ABR_TWO", "SUKUN_BELOW", "idotless_ogonekcomb", "maiEk-thai.small",
             "saraI-thai.narrow", "f_f_i", "f_f_i.alt", "lam_alef-ar", "lam_alef-ar.fina", "beh_meem-ar",
             "a_b", "one_two", "acutecomb_brevecomb", "dotaccentcomb_o", "acutecomb_o", "a_acutecomb",
             "a__b", "a_", "_a_b", "-ar", "a_b-", "uni0E48.small", "uni0E480E49", "u1F600_u1F601",
             "uniD800", "u110000", "uni05F0", "afii57716", "Aacute_ogonekcomb", "space_a",
             "brevecomb_acutecomb.case", "tildecomb.loclVIT", "e-cy.alt", "ka-deva_ssa-deva",
             "ka-deva_ssa-deva.ss01", "alef-hb_lamed-hb", "yod-hb_yod-hb", ".notdef", ".null",
             "", "A.", ".alt", "uni0041", "uni0041.sc", "u0041", "u1D400", "uni1D400", "uniE000"):
    add(name)
for code in (0x05F0, 0x05F1, 0x05F2, 0xFB4F, 0xFDF2, 0xFDFB, 0xFB00, 0xFB17, 0xE000, 0x0301, 0x10FFFF):
    add("ornament", [code])
    add("XX_YYu1", [code])

# The category part of glyphdata.get_glyph, its production name left out.
out = []
for (name, codes) in cases:
    attributes = glyphdata._lookup_attributes(name, data)
    for code in codes:
        if attributes:
            break
        attributes = glyphdata._lookup_attributes_by_unicode(f"{code:04X}", data)
    category, sub_category = attributes.get("category"), attributes.get("subCategory")
    if category is None:
        category, sub_category = glyphdata._construct_category(name, data)
    out.append("\t".join((name, ",".join(f"{c:X}" for c in codes), category or "", sub_category or "")))
print("\n".join(out))
