#!/usr/bin/python3
"""Glyph entries as fontTools compiles them, for the tests of the glyphs the
program compiles itself:
    glyf_reference.py FILE
FILE holds glyphs separated by a line "glyph", each contour a line of
"X Y ON" triples (ON 1 for an on-curve point); for each glyph one line of
the hexadecimal bytes of its entry, or "error" when fontTools refuses it."""
import sys

from fontTools.pens.ttGlyphPen import TTGlyphPointPen
from fontTools.ttLib.tables._g_l_y_f import table__g_l_y_f

glyphs = []
for line in open(sys.argv[1]):
    words = line.split()
    if words == ["glyph"]:
        glyphs.append([])
    elif words:
        values = [float(w) for w in words]
        glyphs[-1].append([(values[i], values[i + 1], values[i + 2]) for i in range(0, len(values), 3)])

table = table__g_l_y_f()
table.glyphs = {}
for contours in glyphs:
    pen = TTGlyphPointPen(None)
    for contour in contours:
        pen.beginPath()
        for x, y, on in contour:
            pen.addPoint((x, y), "line" if on else None)
        pen.endPath()
    try:
        print(pen.glyph().compile(table, True).hex())
    except Exception:
        print("error")
