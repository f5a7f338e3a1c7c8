#!/usr/bin/python3
"""Write a TrueType font of N glyphs (60,000 by default) for measuring.

Usage: make_large_font.py OUT.ttf [N]

Glyph i (from 1) is a box with a notch whose size depends on i, mapped to
the code point U+4E00 + i - 1, so that the rows spread over several
Unicode groups; glyph 0 is .notdef.
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def glyph(i):
    pen = TTGlyphPen(None)
    w = 200 + (i * 37) % 500
    h = 300 + (i * 53) % 400
    pen.moveTo((50, 0))
    pen.lineTo((50, h))
    pen.lineTo((50 + w, h))
    pen.lineTo((50 + w, 0))
    pen.closePath()
    n = 20 + i % 60
    pen.moveTo((100, 50))
    pen.lineTo((100 + n, 50))
    pen.lineTo((100 + n, 50 + n))
    pen.lineTo((100, 50 + n))
    pen.closePath()
    return pen.glyph(), w + 100


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    names = [".notdef"] + ["g%05d" % i for i in range(1, n)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x4E00 + i - 1: names[i] for i in range(1, n)})
    glyphs, metrics = {}, {}
    for i, name in enumerate(names):
        g, adv = glyph(i)
        glyphs[name] = g
        metrics[name] = (adv, 50)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Sixty Thousand", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()
