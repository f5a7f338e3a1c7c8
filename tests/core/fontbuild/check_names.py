#!/usr/bin/python3
"""Reads a compiled font with fontTools and prints, one line each, what the
glyph name tests compare:
  post FORMAT
  order NAME NAME ...            (the glyph order, as the post table names it)
  cmap HEX NAME                  (each mapped character, by code point)
  glyph NAME: x y x y ...; ...   (a simple glyph's contours, its points)
  glyph NAME: component BASE x y (a composite's components)
  name ID TEXT                   (name records of the Windows platform)
  vendor TEXT                    (the OS/2 vendor id, without its padding)"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
print("post %g" % font["post"].formatType)
order = font.getGlyphOrder()
print("order " + " ".join(order))
for cp, name in sorted(font.getBestCmap().items()):
    print("cmap %04X %s" % (cp, name))
glyf = font["glyf"]
for name in order:
    g = glyf[name]
    if g.isComposite():
        print("glyph %s: " % name + "; ".join("component %s %d %d" % (c.glyphName, c.x, c.y) for c in g.components))
    elif g.numberOfContours > 0:
        coords, ends, _ = g.getCoordinates(glyf)
        contours, start = [], 0
        for end in ends:
            contours.append(" ".join("%d %d" % p for p in coords[start:end + 1]))
            start = end + 1
        print("glyph %s: " % name + "; ".join(contours))
for record in font["name"].names:
    if record.platformID == 3:
        print("name %d %s" % (record.nameID, record.toUnicode()))
print("vendor %s" % font["OS/2"].achVendID.rstrip("\0 "))
