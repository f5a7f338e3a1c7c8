#!/usr/bin/python3
"""Makes the small compiled fonts the session tests open.

usage: make_compiled_fonts.py OUTDIR

  unnamed.ttf        post 3.0 (no glyph names), no name and no OS/2 table:
                     .notdef, A (U+0041), a (U+0061, U+0251), one unencoded
  dupnames.ttf       post 2.0 naming glyphs 1 to 3 all "a"
  noinstances.ttf    Karla's variable font without its named instances
  second.ttf         named glyphs .notdef, glyph00003 (U+2192) and b (U+0062),
                     style Bold, weight class 700
  collection.ttc     DejaVu Sans Bold then DejaVu Sans
  collection.ttf     the same bytes under a TrueType name
  junk.ttf, junk.woff, junk.woff2   bytes that are no font
"""
import os
import shutil
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def square(size):
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((0, size))
    pen.lineTo((size, size))
    pen.lineTo((size, 0))
    pen.closePath()
    return pen.glyph()


def small_font(order, cmap):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({n: square(100 + 10 * i) for i, n in enumerate(order)})
    fb.setupHorizontalMetrics({n: (500 + i, 0) for i, n in enumerate(order)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    return fb


fb = small_font([".notdef", "A", "a", "extra"], {0x41: "A", 0x61: "a", 0x251: "a"})
fb.setupPost(keepGlyphNames=False)
fb.save(os.path.join(out, "unnamed.ttf"))

fb = small_font([".notdef", "a", "b", "c"], {0x61: "a", 0x62: "b"})
fb.setupNameTable({"familyName": "Dup", "styleName": "Regular"})
fb.setupOS2(usWeightClass=400)
fb.setupPost()
fb.save(os.path.join(out, "dupnames.ttf"))
# Point glyphs 2 and 3 at the standard name of glyph 1 ("a" is Macintosh
# name 68): fontTools would not write a repeated name itself.
font = TTFont(os.path.join(out, "dupnames.ttf"))
data = bytearray(font.reader["post"])
assert data.endswith(b"\x00D\x00E\x00F")
data[-4:] = b"\x00D\x00D"
from fontTools.ttLib.tables.DefaultTable import DefaultTable
raw = DefaultTable("post")
raw.data = bytes(data)
font2 = TTFont(os.path.join(out, "dupnames.ttf"), lazy=True)
font2["post"] = raw
font2.save(os.path.join(out, "dupnames.ttf.tmp"))
os.replace(os.path.join(out, "dupnames.ttf.tmp"), os.path.join(out, "dupnames.ttf"))

fb = small_font([".notdef", "glyph00003", "b"], {0x2192: "glyph00003", 0x62: "b"})
fb.setupNameTable({"familyName": "Second", "styleName": "Bold"})
fb.setupOS2(usWeightClass=700)
fb.setupPost()
fb.save(os.path.join(out, "second.ttf"))

karla = TTFont("/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf")
karla["fvar"].instances = []
karla.save(os.path.join(out, "noinstances.ttf"))

ttc = TTCollection()
ttc.fonts = [TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
             TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")]
ttc.save(os.path.join(out, "collection.ttc"))
shutil.copyfile(os.path.join(out, "collection.ttc"), os.path.join(out, "collection.ttf"))

for name in ("junk.ttf", "junk.woff", "junk.woff2"):
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"this is not a font at all, only words")
